/*
 * Turns the invoice model into an XML file on disk. CreateXML passes the model through validation,
 * a check of the transmitter's codes, the shared counter, the text builder and the schema check,
 * and hands the resulting bytes to scriviFile; the first step that refuses ends the run. Refusals
 * become error rows, while exceptions end in a message box that shows the place marker of the text
 * being built. The last file name is the shared result: it is empty after a failed run. Clear puts
 * back an empty model and the default folder, so the output folder has to be set after it.
 */
#include "einvoice/FatturaElettronicaXml.h"

#include "einvoice/TabelleFE.h"
#include "einvoice/ValidazioneSchema.h"

#include "core/FileLookup.h"
#include "core/IniFile.h"
#include "core/PrivateFiles.h"
#include "base/FileWriter.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace bn::fe {

namespace {

const QString kCreaXml = QStringLiteral("CREA XML");
// Names that repeat on a crowded folder before the writer gives up.
constexpr int kMaxNomiOccupati = 1000;

QString conSeparatore(const QString& path) {
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        return path;
    return path + QLatin1Char('/');
}

// Expects text already in upper case, since a lower-case letter fails. The ranges are plain ASCII,
// so accented letters fail as well, and so does an empty text.
bool soloLettereCifre(const QString& s) {
    for (const QChar c : s) {
        const ushort u = c.unicode();
        if (!((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')))
            return false;
    }
    return !s.isEmpty();
}

// Turns a null part of the model into a RuntimeError, which CreateXML catches and reports, instead
// of reading through a null pointer.
template <typename T> const T& rif(const std::shared_ptr<T>& p) {
    if (!p)
        throw RuntimeError::standard(err::ObjectNotSet);
    return *p;
}

} // namespace

QString erroreNomeFileFE(const FatturaElettronicaHeader& header) {
    // A missing header part throws here; only unusable codes come back as a text.
    const IdTrasmittenteType& idt = rif(rif(header.DatiTrasmissione).IdTrasmittente);
    const QString prefisso = (idt.IdPaese + idt.IdCodice).toUpper();
    // The two codes are tested for emptiness one by one because the joined text would hide it: an
    // empty country with the code "123" gives "123", which passes as letters and digits.
    if (idt.IdPaese.isEmpty() || idt.IdCodice.isEmpty() || !soloLettereCifre(prefisso))
        return QStringLiteral("IdPaese e IdCodice del trasmittente devono contenere solo lettere e cifre: ") +
               prefisso;
    return QString();
}

FatturaElettronicaXml::FatturaElettronicaXml() { Clear(); }

FatturaElettronicaXml::~FatturaElettronicaXml() = default;

// scriviFile joins the file name directly to this path, so the final separator must be there.
void FatturaElettronicaXml::setXMLPath(const QString& vData) { m_xmlPath = conSeparatore(vData); }

void FatturaElettronicaXml::Clear() {
    CaricaTabelleFE();
    // New objects are made rather than the old ones emptied. References taken into the previous
    // roots do not follow, and whoever shares an old pointer keeps the old model. The error rows
    // and the last text stay until the next CreateXML.
    FatturaElettronicaHeader = std::make_shared<fe::FatturaElettronicaHeader>();
    FatturaElettronicaBody = std::make_shared<fe::FatturaElettronicaBody>();
    Errors = std::make_shared<DataErrors>();
    setXMLPath(cartellaProgramma());
}

void FatturaElettronicaXml::rigaErrore(const QString& campo, const QString& descrizione) {
    m_righe.emplace_back(campo, descrizione);
    if (m_pagina)
        m_pagina->aggiungiRigaErrore(campo, descrizione);
}

void FatturaElettronicaXml::mostraErrori() {
    if (m_pagina)
        m_pagina->mostraPaginaErrori();
}

bool FatturaElettronicaXml::CreateXML() {
    // Also clears the place marker, so that an early failure does not report the position reached
    // by the run before.
    m_testo = TestoXml();
    m_righe.clear();
    // 1. The gate.
    bool errori = false;
    if (m_validazione) {
        errori = m_validazione->CheckErrors(*this);
    } else {
        // Without a validation, errors left from an earlier run would otherwise remain in the
        // model.
        Errors = std::make_shared<DataErrors>();
    }
    if (errori) {
        m_lastXMLFileName.clear();
        mostraErrori();
        return false;
    }
    try {
        // The file name holds the transmitter's codes: letters and digits only,
        // checked before a progressive is spent.
        const IdTrasmittenteType& idt = rif(rif(rif(FatturaElettronicaHeader).DatiTrasmissione).IdTrasmittente);
        const QString prefisso = (idt.IdPaese + idt.IdCodice).toUpper();
        // The plain dereference relies on the chain above having thrown on a null header. The
        // check builds the same upper-case prefix that names the file.
        if (const QString errore = erroreNomeFileFE(*FatturaElettronicaHeader); !errore.isEmpty()) {
            rigaErrore(kCreaXml, errore);
            m_lastXMLFileName.clear();
            mostraErrori();
            return false;
        }
        // 2.-5. The counter.
        ImpostaIniApp();
        // Nothing below gives the progressive back, so a run that fails later, for example on the
        // schema, leaves a gap in the numbering.
        const std::optional<QString> progressivo = m_contatore.prendi();
        if (!progressivo) {
            rigaErrore(kCreaXml, QStringLiteral("NUMERATORE FATTURE ELETTRONICHE BLOCCATO"));
            m_lastXMLFileName.clear();
            mostraErrori();
            return false;
        }
        // 6.-7. The text, built in memory before anything reaches the disk.
        m_lastXMLFileName = prefisso + QLatin1Char('_') + *progressivo;
        costruisciDocumento(m_testo, rif(FatturaElettronicaHeader), rif(FatturaElettronicaBody));
        const QByteArray contenuto = m_testo.testo().toUtf8();
        // The bytes checked here are the very ones written later. Each refusal becomes an error
        // row, and the folder has not been touched yet.
        const std::vector<ErroreSchema> rifiuti = validaSchemaFE(contenuto);
        if (!rifiuti.empty()) {
            for (const ErroreSchema& e : rifiuti)
                rigaErrore(e.elemento, e.messaggio);
            m_lastXMLFileName.clear();
            ImpostaIniApp();
            mostraErrori();
            return false;
        }
        // 8. One level of folder, for the user alone as the data folder is.
        const QFileInfo cartella(QDir::cleanPath(m_xmlPath));
        if (!cartella.isDir() && (!QFileInfo(cartella.path()).isDir() || !creaCartellaPrivata(cartella.filePath())))
            throw RuntimeError::standard(err::PathNotFound);
        // 9. The file.
        m_lastXMLFileName = scriviFile(contenuto, prefisso, *progressivo);
        if (m_lastXMLFileName.isEmpty()) {
            rigaErrore(kCreaXml, QStringLiteral("NUMERATORE FATTURE ELETTRONICHE BLOCCATO"));
            ImpostaIniApp();
            mostraErrori();
            return false;
        }
        ImpostaIniApp();
        return true;
    } catch (const RuntimeError& e) {
        MsgBoxSistema(QStringLiteral("Errore ") + QString::number(e.number()) + QStringLiteral(": ") +
                          e.description() + QStringLiteral(") nella procedura CreateXML - ") + m_testo.segnaposto(),
                      mb::OKOnly, programTitle());
    } catch (const std::exception& e) {
        MsgBoxSistema(QStringLiteral("Errore 0: ") + QString::fromLocal8Bit(e.what()) +
                          QStringLiteral(") nella procedura CreateXML - ") + m_testo.segnaposto(),
                      mb::OKOnly, programTitle());
    }
    // Both handlers end here, so the provisional name does not outlive a failed run.
    m_lastXMLFileName.clear();
    ImpostaIniApp();
    return false;
}

QString FatturaElettronicaXml::scriviFile(const QByteArray& contenuto, const QString& prefisso, QString progressivo) {
    // Written whole under a private name first, then linked to its own name,
    // which fails rather than replace a file that is there.
    FileWriter file(m_xmlPath + prefisso + QLatin1Char('_') + progressivo + QStringLiteral(".xml"), FileAccess::Private);
    if (!file.open() || !file.write(contenuto))
        throw RuntimeError(err::PermissionDenied, file.errorString());
    // Only the target name changes from one attempt to the next. The content does not carry the
    // file's progressive, as the text is built from header and body alone, so it need not be built
    // again.
    for (int tentativo = 0; tentativo < kMaxNomiOccupati; ++tentativo) {
        const QString nome = prefisso + QLatin1Char('_') + progressivo;
        file.setPath(m_xmlPath + nome + QStringLiteral(".xml"));
        if (file.commitNew())
            return nome;
        // A failed commit with no file under that name has another cause than a taken name, and a
        // new progressive would not help.
        if (!file.exists())
            throw RuntimeError(err::PermissionDenied, file.errorString());
        const std::optional<QString> successivo = m_contatore.prendi();
        // The empty name makes CreateXML report the counter as blocked.
        if (!successivo)
            return QString();
        progressivo = *successivo;
    }
    throw RuntimeError(err::PermissionDenied, QStringLiteral("Nessun nome libero in ") + m_xmlPath);
}

} // namespace bn::fe
