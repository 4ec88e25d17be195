/*
 * Checks invoice XML against the FatturaPA schema with libxml2. The first call to caricaSchemaFE
 * or validaSchemaFE parses the schema and keeps it, or the reason it failed, for the life of the
 * process. Each validation then parses the document, runs it through a fresh validation context,
 * and gathers the refusals through raccogli into the vector it returns.
 */
#include "einvoice/ValidazioneSchema.h"

#include "base/RuntimeError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <memory>
#include <mutex>

namespace bn::fe {

namespace {

// Either schema is set and errore is empty, or schema is null and errore holds the reason;
// caricaSchemaFE relies on this.
struct Schema {
    xmlSchemaPtr schema = nullptr;
    QString errore;
};

// The two schema files travel inside the library; libxml2 reads them from a
// private folder so that the signature schema's import resolves beside them.
Schema caricaDaRisorse() {
    Schema s;
    QTemporaryDir cartella;
    if (!cartella.isValid()) {
        s.errore = QStringLiteral("cartella temporanea non disponibile");
        return s;
    }
    for (const char* nome : {"fatturapa_v1.2.2_local.xsd", "xmldsig-core-schema.xsd"}) {
        const QString origine = QStringLiteral(":/einvoice/schema/") + QString::fromLatin1(nome);
        if (!QFile::copy(origine, QDir(cartella.path()).filePath(QString::fromLatin1(nome)))) {
            s.errore = QStringLiteral("schema mancante: ") + QString::fromLatin1(nome);
            return s;
        }
    }
    const QByteArray percorso = QDir(cartella.path()).filePath(QStringLiteral("fatturapa_v1.2.2_local.xsd")).toLocal8Bit();
    xmlSchemaParserCtxtPtr pctxt = xmlSchemaNewParserCtxt(percorso.constData());
    if (pctxt) {
        // The parse must end before cartella goes out of scope, because its destructor deletes the
        // copied files; the parsed schema lives on in memory.
        s.schema = xmlSchemaParse(pctxt);
        xmlSchemaFreeParserCtxt(pctxt);
    }
    if (!s.schema)
        s.errore = QStringLiteral("schema FatturaPA non leggibile");
    return s;
}

const Schema& schemaFE() {
    static std::once_flag una;
    static Schema schema;
    // Concurrent first callers wait here for one load. A failed load is kept too, so later calls
    // report the same error without trying again.
    std::call_once(una, [] {
        xmlInitParser();
        schema = caricaDaRisorse();
    });
    return schema;
}

void raccogli(void* dati, xmlErrorPtr errore) {
    if (!errore)
        return;
    // dati is the errori vector that validaSchemaFE registers with the validation context.
    auto* errori = static_cast<std::vector<ErroreSchema>*>(dati);
    ErroreSchema e;
    if (auto* nodo = static_cast<xmlNodePtr>(errore->node); nodo && nodo->name)
        e.elemento = QString::fromUtf8(reinterpret_cast<const char*>(nodo->name));
    e.messaggio = QString::fromUtf8(errore->message ? errore->message : "").trimmed();
    errori->push_back(std::move(e));
}

} // namespace

void caricaSchemaFE() {
    const Schema& s = schemaFE();
    if (!s.schema)
        throw RuntimeError(err::FileNotFound, s.errore);
}

std::vector<ErroreSchema> validaSchemaFE(const QByteArray& documento) {
    caricaSchemaFE();
    std::vector<ErroreSchema> errori;
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (!parser)
        throw RuntimeError::standard(err::Overflow);
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> parserGuard(parser, &xmlFreeParserCtxt);
    xmlDocPtr doc = xmlCtxtReadMemory(parser, documento.constData(), static_cast<int>(documento.size()),
                                      "fattura.xml", "UTF-8", XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // XML that is not well formed never reaches the schema; it yields one row, under the element
    // name "XML".
    if (!doc) {
        const xmlError* e = xmlCtxtGetLastError(parser);
        errori.push_back({QStringLiteral("XML"),
                          QString::fromUtf8(e && e->message ? e->message : "documento non leggibile").trimmed()});
        return errori;
    }
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> docGuard(doc, &xmlFreeDoc);
    xmlSchemaValidCtxtPtr vctxt = xmlSchemaNewValidCtxt(schemaFE().schema);
    if (!vctxt)
        throw RuntimeError::standard(err::Overflow);
    xmlSchemaSetValidStructuredErrors(vctxt, &raccogli, &errori);
    const int esito = xmlSchemaValidateDoc(vctxt, doc);
    xmlSchemaFreeValidCtxt(vctxt);
    // An empty result means valid, so a non-zero outcome that reported nothing still needs a row.
    if (esito != 0 && errori.empty())
        errori.push_back({QStringLiteral("XML"), QStringLiteral("documento non valido")});
    return errori;
}

} // namespace bn::fe
