// The body of the electronic invoice from a saved sales document, its file
// and its recording on the document.
#include "einvoice/EmissioneFE.h"

#include "einvoice/CorpoFE.h"

#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StoreRecord.h"
#include "core/services/Iva.h"
#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <optional>

namespace bn::fe {

namespace {

constexpr int kNotifica = 8, kDomanda = 4, kDomandaNo = 260, kNo = 7;

// Without a message object the answer is kNo, so both questions in emetti count as refused and the
// plain notices are dropped.
int avviso(const QString& testo, int stile) { return gMsg ? gMsg->MsgBox(testo, stile) : kNo; }

QString cartellaDocumenti() { return gDataPath + QStringLiteral("DOCUMENTIELETTRONICI"); }

// Names are recorded without the extension, so it is added here. The folder is the one emetti
// hands to the writer, which makes this the path of the file just created.
QString fileDi(const QString& nome) { return cartellaDocumenti() + QLatin1Char('/') + nome + QStringLiteral(".xml"); }

// A recorded name is used to delete a file only when it is a plain name of
// a file inside the folder.
bool nomeSemplice(const QString& nome) {
    // An empty name is refused too, and that is how a first issue, with no earlier name to read,
    // passes over the deletion at the end of emetti.
    return !nome.isEmpty() && nome != QLatin1String(".") && nome != QLatin1String("..") &&
           !nome.contains(QLatin1Char('/')) && !nome.contains(QLatin1Char('\\')) && !nome.contains(QChar(0));
}

// Pairs a reference element with the text stored in TV_TIPORIF, so that the three lists of the
// model can go through one update loop.
struct Riferimento {
    QString tipo;
    std::shared_ptr<DatiOrdineAcquistoType> elemento;
};

// Records the file on the document in one transaction: time of issuing,
// name and the public-administration reference.
void registra(db::Connection& conn, int32_t idVendita, const QString& nome, const DatiGeneraliType& dg) {
    // The commit is reached only when each update below went through. An exception leaves before
    // it and goes to emetti, which then removes the new file.
    db::Transaction tr(conn);
    conn.execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_DATAFATELE=?, TV_NOMEFATELE=? "
                                "WHERE TV_CODPV=? AND TV_ID=?"),
                 {Clock::now(), nome, gCodPV, idVendita});
    // The updates all hit the same document row, so the last element wins. With one purchase order
    // and one contract, the row ends with "contratto" and the contract's number and codes. With
    // the three lists empty the loop does nothing and the reference columns keep their values.
    std::vector<Riferimento> riferimenti;
    for (const auto& e : *dg.DatiOrdineAcquisto)
        riferimenti.push_back({QStringLiteral("ordine di acquisto"), e});
    for (const auto& e : *dg.DatiConvenzione)
        riferimenti.push_back({QStringLiteral("commessa/convenzione"), e});
    for (const auto& e : *dg.DatiContratto)
        riferimenti.push_back({QStringLiteral("contratto"), e});
    for (const Riferimento& r : riferimenti) {
        // The model holds the date as text. "2024-03-05" is stored as 5 March 2024 at midnight,
        // while an empty or unreadable text gives an invalid date and is stored as a null of
        // date-time type.
        const QDate data = QDate::fromString(r.elemento->Data, QStringLiteral("yyyy-MM-dd"));
        conn.execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_TIPORIF=?, TV_ORDNUMPA=?, TV_DATORDPA=?, "
                                    "TV_COMMESSA=?, TV_CUP=?, TV_CIG=? WHERE TV_CODPV=? AND TV_ID=?"),
                     {r.tipo, r.elemento->IdDocumento,
                      data.isValid() ? QVariant(QDateTime(data, QTime(0, 0))) : QVariant(QMetaType(QMetaType::QDateTime)),
                      r.elemento->CodiceCommessaConvenzione, r.elemento->CodiceCUP, r.elemento->CodiceCIG, gCodPV,
                      idVendita});
    }
    tr.commit();
}

QString erroreProcedura(const RuntimeError& e) {
    return QStringLiteral("Errore ") + QString::number(e.number()) + QStringLiteral(": ") + e.description() +
           QStringLiteral(") nella procedura EmettiFatturaElettronica");
}

// How to make the file of a document stored without it.
QString comeCrearlo(const QString& documento) {
    return QStringLiteral("Documento elettronico non creato per ") + documento +
           QStringLiteral(": il documento è registrato. Corretti i dati indicati, crearlo dalle vendite con "
                          "«visual./annulla vendite»: scegliere il documento e premere "
                          "«ristampa».");
}

// False when the document is left without a file it was due (one issued
// before still counts); `nomeDocumento` names the document once read.
bool emetti(db::Connection& conn, int32_t idVendita, bool chiediConferma, QString& nomeDocumento) {
    // When the query cannot be opened, nomeDocumento is still empty, so the false returned here
    // brings no advice from EmettiFatturaElettronica.
    db::Recordset tv;
    if (!db::ApriRecordset(tv, QStringLiteral("SELECT * FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?"), conn,
                           db::cursortype::ForwardOnly, db::locktype::Optimistic, false, {gCodPV, idVendita}))
        return false;
    // Returns true because no document was found that could be missing its file.
    if (tv.eof()) {
        avviso(QStringLiteral("Vendita non trovata; documento elettronico non emesso"), kNotifica);
        return true;
    }
    NascondiOccupato();
    {
        // The name is set before the first question and before the model is touched, so a later
        // failure, exceptions included, can still name the document. Number 12 with series A of 5
        // March 2024 gives "la fattura n. 12/A del 05/03/2024".
        const QString serieTesto = tv.text(QStringLiteral("TV_LETDOC")).trimmed();
        nomeDocumento = (tv.text(QStringLiteral("TV_TIPODOC")) == QLatin1String("N")
                             ? QStringLiteral("la nota di credito n. ")
                             : QStringLiteral("la fattura n. ")) +
                    QString::number(tv.integer(QStringLiteral("TV_NUMDOC"))) +
                    (serieTesto.isEmpty() ? QString() : QLatin1Char('/') + serieTesto) + QStringLiteral(" del ") +
                    tv.dateTime(QStringLiteral("TV_DATDOC")).date().toString(QStringLiteral("dd/MM/yyyy"));
    }

    // The file of an earlier issue is replaced only once the new one is
    // written and recorded.
    QString nomeVecchio;
    const QDateTime emessa = tv.dateTime(QStringLiteral("TV_DATAFATELE"));
    // A recorded issue date alone decides that this is a replacement. That question is asked
    // whatever chiediConferma says; the flag matters only for a first issue. Refusing either
    // question returns true, since nothing failed.
    if (!tv.isNull(QStringLiteral("TV_DATAFATELE"))) {
        const QString domanda =
            QStringLiteral("Attenzione, risulta già emesso documento elettronico in data ") +
            emessa.toString(QStringLiteral("dd/MM/yyyy")) +
            QStringLiteral(". Si desidera sostituire il file? (Si tenga presente che se il file è già stato "
                           "inviato questo creerà problemi).");
        if (avviso(domanda, kDomandaNo) == kNo)
            return true;
        // Read now because registra overwrites this column with the new name.
        nomeVecchio = tv.text(QStringLiteral("TV_NOMEFATELE"));
        // The file issued before stays whatever befalls the new one.
        nomeDocumento.clear();
    } else if (chiediConferma) {
        if (avviso(QStringLiteral("Confermi generazione documento elettronico? )."), kDomanda) == kNo)
            return true;
    }

    // The model is shared through finestreFE(). Only its body is filled here; the header must
    // already have been filled by CheckDatiFE. The references point into that model and hold only
    // until it is cleared.
    FatturaElettronicaXml& fe = finestreFE().FE();
    FatturaElettronicaBody& body = *fe.FatturaElettronicaBody;
    DatiGeneraliType& dg = *body.DatiGenerali;

    // General document data.
    const QString tipoDoc = tv.text(QStringLiteral("TV_TIPODOC"));
    QString numero = QString::number(tv.integer(QStringLiteral("TV_NUMDOC")));
    const QString serie = tv.text(QStringLiteral("TV_LETDOC"));
    // A series made of blanks counts as none. Otherwise it follows the number after a slash, as in
    // "12/A".
    if (!serie.trimmed().isEmpty())
        numero += QLatin1Char('/') + serie;
    const Currency totaleDocumento = tv.currency(QStringLiteral("TV_TOTALEDOCUMENTO"));
    DocumentoFE documento;
    documento.tipoDoc = tipoDoc;
    documento.differita = tv.flag(QStringLiteral("TV_ISDIFF"));
    documento.causale = tv.text(QStringLiteral("TV_DESCAU"));
    documento.totale = totaleDocumento;
    // The type, deferred flag, reason and total must be set before this call, which receives them
    // in documento. The VAT slots and the esigibilita are still unset at this point.
    RiempiDatiDocumentoFE(documento, numero, tv.dateTime(QStringLiteral("TV_DATDOC")).date(),
                          *dg.DatiGeneraliDocumento);
    // The row holds eight VAT groups in numbered columns: for n = 3, TV_CODIVA3, TV_ALIVA3,
    // TV_TOTAL3 and TV_TOTIVA3 go into slot 3. Unused groups are copied as they are.
    for (int n = 0; n < 8; ++n) {
        const QString i = QString::number(n);
        SlotIvaFE& slot = documento.slot[static_cast<size_t>(n)];
        slot.codice = static_cast<int32_t>(tv.integer(QStringLiteral("TV_CODIVA") + i));
        slot.aliquota = tv.number(QStringLiteral("TV_ALIVA") + i);
        slot.totale = tv.currency(QStringLiteral("TV_TOTAL") + i);
        slot.iva = tv.currency(QStringLiteral("TV_TOTIVA") + i);
    }
    // Only a null falls back to "I"; an empty text in the column is passed on empty.
    documento.esigibilita =
        tv.isNull(QStringLiteral("TV_ESIGIVA")) ? QStringLiteral("I") : tv.text(QStringLiteral("TV_ESIGIVA"));
    LeggiRigheECassaFE(conn, idVendita, documento);
    QString rifiuto;
    // The callback shows its notices at once and does not stop the issue. A refusal instead
    // returns false with its reason in rifiuto, before a file exists or anything is recorded.
    if (!RiempiCorpoFE(conn, documento, body, rifiuto, [](const QString& testo) { avviso(testo, kNotifica); })) {
        avviso(rifiuto, kNotifica);
        return false;
    }
    // Every column needed has been read, and the recordset is closed before registra updates the
    // same row.
    tv.close();

    // The file.
    fe.setXMLPath(cartellaDocumenti());
    // Closing the error window discards the model, so fe, body and dg must not be used after that
    // call.
    if (!fe.CreateXML()) {
        finestreFE().mostraFatturaConErrori();
        return false;
    }
    const QString nome = fe.LastXMLFileName();
    // The file is already on disk here. If recording fails it is deleted again, so that no file
    // stays without its record. The file of an earlier issue has not been touched yet.
    try {
        registra(conn, idVendita, nome, dg);
    } catch (const RuntimeError& e) {
        QFile::remove(fileDi(nome));
        avviso(erroreProcedura(e), kNotifica);
        avviso(QStringLiteral("Documento elettronico non emesso"), kNotifica);
        return false;
    }
    // Comes last, once the new name is committed. The comparison of the names keeps the file just
    // written from being deleted when both issues have the same name, and isFile leaves a folder
    // of that name alone.
    if (nomeSemplice(nomeVecchio) && nomeVecchio != nome) {
        const QString vecchio = fileDi(nomeVecchio);
        if (QFileInfo(vecchio).isFile())
            QFile::remove(vecchio);
    }
    avviso(QStringLiteral("Creato documento elettronico in ") + cartellaDocumenti() + QStringLiteral("/\r\n") + nome +
               QStringLiteral(".xml"),
           kNotifica);
    return true;
}

} // namespace

void EmettiFatturaElettronica(db::Connection& Connessione, int32_t IdVendita, bool ChiediConferma) {
    QString documento;
    // Starts false so that an exception counts as a missing file. The name emetti had set before
    // throwing is kept in documento, so the advice can follow the error message.
    bool fatto = false;
    try {
        fatto = emetti(Connessione, IdVendita, ChiediConferma, documento);
    } catch (const RuntimeError& e) {
        avviso(erroreProcedura(e), kNotifica);
    }
    // A document just stored without its file: the cashier is told how to
    // make it (the archive's reprint asks again by itself).
    if (!fatto && !ChiediConferma && !documento.isEmpty()) avviso(comeCrearlo(documento), kNotifica);
}

} // namespace bn::fe
