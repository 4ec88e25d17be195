#include "documents/CampiDocumento.h"

#include "core/CommonHelpers.h"
#include "core/DocumentoFE.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StoreRecord.h"
#include "core/services/AttributiArticolo.h"
#include "core/services/Iva.h"
#include "base/Currency.h"
#include "base/VbFormat.h"
#include "db/DbAccess.h"

namespace bn {

namespace {

QString unisci(const QStringList& parti) { return parti.join(QLatin1Char(' ')).trimmed(); }

QString soldi(double x) { return Format(x, gFormatoValuta); }

// A number sent as its plain decimal text.
QString numeroSemplice(double x) { return CStr(x); }

QString descrizioneRiga(const RigaStampa& r) {
    return unisci({r.S(RigaStampa::DESCRIZIONE), r.S(RigaStampa::SPEC1), r.S(RigaStampa::SPEC2)});
}

} // namespace

void CampiAzienda(db::Connection& conn, const ImpostaCampo& imposta, vistora::Section* sezione) {
    RecordDocumento negozio;
    if (!LeggiRecordDocumento(conn, QStringLiteral("SELECT * FROM NEGOZI WHERE CODPV=?"), {gCodPV}, negozio) ||
        !negozio.trovato())
        return;
    const auto t = [&](const char* c) { return negozio.testo(QLatin1String(c)); };
    const auto campo = [&](const QString& v, const char* nome) { imposta(v, QLatin1String(nome), sezione); };
    campo(t("RAGIONESOCIALE"), "RAGIONESOCIALEAZIENDA");
    campo(t("RIGAMARCHIO"), "MARCHIOAZIENDA");
    campo(unisci({t("Indirizzo"), t("CAP"), t("CITTA")}), "INDIRIZZOCAPCITTAAZIENDA");
    campo(unisci({t("Telefono"), t("FAX")}), "TELEFONOFAXAZIENDA");
    campo(t("PARTITAIVA"), "PARTITAIVAAZIENDA");
    campo(unisci({t("Email"), t("SITOWEB")}), "MAILSITOAZIENDA");
    campo(t("RIGALIBERA"), "ULTIMARIGAAZIENDA");
}

void CampiDocumento::intestazione(vistora::Head& head) {
    campo(QString::number(paginaCorrente), "PAGINA", &head);
    ++paginaCorrente;
}

void CampiDocumento::rigaCorpo(vistora::Body& body, bool& nessunaAltraRiga) {
    const int32_t n = static_cast<int32_t>(righe.size());
    if (rigaCorrente > n) {
        nessunaAltraRiga = true;
        return;
    }
    campiRiga(righe[static_cast<size_t>(rigaCorrente - 1)], body);
    ++rigaCorrente;
    if (rigaCorrente > n) nessunaAltraRiga = true;
}

void CampiDocumento::campiCliente(vistora::Head& head) {
    const auto t = [&](const char* c) { return record.testo(QLatin1String(c)); };
    campo(unisci({t("TV_COGNOME"), t("TV_NOME")}), "RAGSOC", &head);
    campo(t("TV_INDIRIZZO"), "INDIRIZZO", &head);
    campo(t("TV_CAP"), "CAP", &head);
    campo(t("TV_CITTA"), "CITTA", &head);
    campo(t("TV_PROVINCIA"), "PROVINCIA", &head);
    campo(t("TV_NAZIONE"), "NAZIONE", &head);
}

void CampiFattura::inizio(vistora::Head& head) {
    paginaCorrente = 1;
    CampiAzienda(*conn, imposta, &head);
    campiCliente(head);
    const QString piva = record.testo(QStringLiteral("TV_CF_PIVA"));
    const QString cf = record.testo(QStringLiteral("CF_CODFISC"));
    if (taxFree) {
        campo(QStringLiteral("PASSAPORTO: ") + passaporto, "PARTIVA", &head);
    } else {
        // The numbers the customer has, once each: a missing one leaves no
        // stray "/" behind.
        QStringList numeri;
        for (const QString& n : {piva, cf})
            if (!n.trimmed().isEmpty() && !numeri.contains(n)) numeri << n;
        campo(QStringLiteral("P.IVA / C.F.: ") + numeri.join(QLatin1Char('/')), "PARTIVA", &head);
        campo(piva, "PIVA", &head);
        campo(cf, "CF", &head);
    }
    campo(record.numeroDocumento(), "NUMFAT", &head);
    campo(record.testo(QStringLiteral("TV_DATDOC")), "DATFAT", &head);
    QString numsco;
    if (record.numero(QStringLiteral("TV_SC_ASS")) > 0)
        numsco = QStringLiteral("Scontrino associato: ") + record.testo(QStringLiteral("TV_SC_ASS"));
    else if (Val(read(cfg::RDC::FatturaSenzaScontrino)) == 0)
        numsco = QStringLiteral("riepilogativa dei documenti indicati");
    campo(numsco, "NUMSCO", &head);
}

void CampiFattura::campiRiga(const RigaStampa& r, vistora::Body& body) {
    const auto s = [&](int k) { return r.S(k); };
    switch (tipoRigaStampa(r)) {
    case TipoRigaStampa::Articolo:
        campo(s(RigaStampa::CODART), "CODART", &body);
        campo(descrizioneRiga(r), "DESART", &body);
        campo(s(RigaStampa::QUANTITA), "QUAART", &body);
        campo(s(RigaStampa::PREZZO), "PREARTIVATO", &body);
        campo(s(RigaStampa::SCONTO), "SCONTO", &body);
        campo(s(RigaStampa::TOTALE), "TOTRIGIVATO", &body);
        campo(s(RigaStampa::REPARTO), "CODIVA", &body);
        campo(s(RigaStampa::UDM), "UDM", &body);
        break;
    case TipoRigaStampa::ScontoSubtotale:
        campo(s(RigaStampa::CODART), "CODART", &body);
        campo(QStringLiteral("SCONTO SU SUBTOTALE"), "DESART", &body);
        campo(QStringLiteral("1"), "QUAART", &body);
        campo(QStringLiteral("0"), "PREARTIVATO", &body);
        campo(QStringLiteral("0"), "SCONTO", &body);
        campo(s(RigaStampa::TOTALE), "TOTRIGIVATO", &body);
        campo(QString(), "CODIVA", &body);
        campo(QString(), "UDM", &body);
        break;
    case TipoRigaStampa::Descrizione:
        campo(s(RigaStampa::CODART), "CODART", &body);
        campo(descrizioneRiga(r), "DESART", &body);
        for (const char* nome : {"QUAART", "PREARTIVATO", "SCONTO", "TOTRIGIVATO", "CODIVA", "UDM"})
            campo(QString(), nome, &body);
        break;
    }
}

void CampiFattura::piedeUltimaPagina(vistora::Tail& tail) {
    db::Recordset rs;
    // A deferred invoice is paid by what its receipts were paid, or still
    // owe, beside its own receivable.
    const QString sql = QStringLiteral(
                            "SELECT * FROM (CASSA LEFT JOIN RDC_TOTALI ON RDC_TOTALI.TOT_ID=CASSA.CA_TOTALE) LEFT JOIN "
                            "MODALITAPAGAMENTOFE ON MODALITAPAGAMENTOFE.MP_CODICE=RDC_TOTALI.TOT_MPFE WHERE ") +
                        CondizioneCassaDocumento() + QStringLiteral(" ORDER BY CA_ID");
    const QVariant negozio = record.valore(QStringLiteral("TV_CODPV")), id = record.valore(QStringLiteral("TV_ID"));
    if (db::ApriRecordset(rs, sql, *conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false,
                          {negozio, id, negozio, id})) {
        for (int i = 0; !rs.eof(); ++i, rs.moveNext()) {
            const QString n = QString::number(i);
            const auto nome = [&](const char* parola) { return QLatin1String(parola) + n; };
            imposta(rs.flag(QStringLiteral("CA_PAGATO")) ? QStringLiteral("pagato") : QString(), nome("PAGATO"),
                    &tail);
            const QVariant importo = rs.value(QStringLiteral("CA_IMPORTO"));
            imposta(importo.isNull() ? QString()
                                     : Format(rs.number(QStringLiteral("CA_IMPORTO")),
                                              QStringLiteral("€ ") + gFormatoValuta),
                    nome("IMPORTO"), &tail);
            imposta(rs.text(QStringLiteral("MP_DESCRIZIONE")), nome("MEZZO"), &tail);
            const QDateTime scadenza = rs.dateTime(QStringLiteral("CA_SCADENZA"));
            imposta(scadenza.isValid() ? Format(scadenza, QStringLiteral("dd/mm/yyyy")) : QString(),
                    nome("SCADENZA"), &tail);
        }
        rs.close();
    }
    for (int n = 0; n < 4; ++n) {
        const QString k = QString::number(n);
        const double totale = record.numero(QStringLiteral("TV_TOTAL") + k);
        const double iva = record.numero(QStringLiteral("TV_TOTIVA") + k);
        const bool usato = totale != 0;
        imposta(usato ? soldi(totale - iva) : QString(), QStringLiteral("IMPONIBILE") + k, &tail);
        imposta(usato ? soldi(iva) : QString(), QStringLiteral("IMPOSTA") + k, &tail);
        imposta(usato ? numeroSemplice(record.numero(QStringLiteral("TV_ALIVA") + k)) : QString(),
                QStringLiteral("ALIVA") + k, &tail);
        imposta(usato ? DescrizioneIva(*conn, static_cast<int32_t>(record.numero(QStringLiteral("TV_CODIVA") + k)))
                      : QString(),
                QStringLiteral("DESIVA") + k, &tail);
    }
    campo(soldi(record.numero(QStringLiteral("TV_TOTALEDOCUMENTO"))), "TOTFAT", &tail);
}

void CampiNotaCredito::inizio(vistora::Head& head) {
    paginaCorrente = 1;
    CampiAzienda(*conn, imposta, &head);
    campiCliente(head);
    campo(record.testo(QStringLiteral("TV_CF_PIVA")), "PARTIVA", &head);
    campo(record.numeroDocumento(), "NUMFAT", &head);
    campo(record.testo(QStringLiteral("TV_DATDOC")), "DATFAT", &head);
}

void CampiNotaCredito::campiRiga(const RigaStampa& r, vistora::Body& body) {
    const auto s = [&](int k) { return r.S(k); };
    const QString totale = soldi(-LeggiNumero(s(RigaStampa::TOTALE)));
    switch (tipoRigaStampa(r)) {
    case TipoRigaStampa::Articolo:
        campo(s(RigaStampa::CODART), "CODART", &body);
        campo(descrizioneRiga(r), "DESART", &body);
        campo(FormatoQuantita(*conn, static_cast<float>(-LeggiNumero(s(RigaStampa::QUANTITA))), s(RigaStampa::UDM)),
              "QUAART", &body);
        campo(s(RigaStampa::PREZZO), "PREARTIVATO", &body);
        campo(s(RigaStampa::SCONTO), "SCONTO", &body);
        campo(totale, "TOTRIGIVATO", &body);
        campo(s(RigaStampa::REPARTO), "CODIVA", &body);
        campo(s(RigaStampa::UDM), "UDM", &body);
        break;
    case TipoRigaStampa::ScontoSubtotale:
        campo(s(RigaStampa::CODART), "CODART", &body);
        campo(QStringLiteral("SCONTO SU SUBTOTALE"), "DESART", &body);
        campo(QStringLiteral("1"), "QUAART", &body);
        campo(QStringLiteral("0"), "PREARTIVATO", &body);
        campo(QStringLiteral("0"), "SCONTO", &body);
        campo(totale, "TOTRIGIVATO", &body);
        campo(QString(), "CODIVA", &body);
        campo(QString(), "UDM", &body);
        break;
    case TipoRigaStampa::Descrizione:
        campo(s(RigaStampa::CODART), "CODART", &body);
        campo(descrizioneRiga(r), "DESART", &body);
        for (const char* nome : {"QUAART", "PREARTIVATO", "SCONTO", "TOTRIGIVATO", "CODIVA", "UDM"})
            campo(QString(), nome, &body);
        break;
    }
}

void CampiNotaCredito::piedeUltimaPagina(vistora::Tail& tail) {
    for (int n = 0; n < 4; ++n) {
        const QString k = QString::number(n);
        const double totale = record.numero(QStringLiteral("TV_TOTAL") + k);
        const double iva = record.numero(QStringLiteral("TV_TOTIVA") + k);
        const double aliquota = record.numero(QStringLiteral("TV_ALIVA") + k);
        // Slot 0 shows each figure that is there; the others only a used slot.
        const bool usato = totale != 0;
        imposta(usato ? soldi(iva - totale) : QString(), QStringLiteral("IMPONIBILE") + k, &tail);
        imposta((n == 0 ? iva != 0 : usato) ? soldi(-iva) : QString(), QStringLiteral("IMPOSTA") + k, &tail);
        imposta((n == 0 ? aliquota != 0 : usato) ? numeroSemplice(aliquota) : QString(), QStringLiteral("ALIVA") + k,
                &tail);
    }
    campo(soldi(-record.numero(QStringLiteral("TV_TOTALEDOCUMENTO"))), "TOTFAT", &tail);
}

void CampiDDT::inizio(vistora::Head& head) {
    paginaCorrente = 1;
    CampiAzienda(*conn, imposta, &head);
    campiCliente(head);
    campo(record.testo(QStringLiteral("TV_CF_PIVA")), "PARTIVA", &head);
    QString numero = record.testo(QStringLiteral("TV_NUMDOC"));
    if (!record.testo(QStringLiteral("TV_LETDOC")).isEmpty())
        numero += QLatin1Char('/') + record.testo(QStringLiteral("TV_LETDOC"));
    campo(numero, "NUMDDT", &head);
    campo(record.testo(QStringLiteral("TV_DATDOC")), "DATDDT", &head);
    campo(record.testo(QStringLiteral("TV_DESCAU")), "DESCAU", &head);
}

void CampiDDT::campiRiga(const RigaStampa& r, vistora::Body& body) {
    const auto s = [&](int k) { return r.S(k); };
    campo(s(RigaStampa::CODART), "CODART", &body);
    campo(descrizioneRiga(r), "DESART", &body);
    if (s(RigaStampa::TIPO) != QLatin1String("A")) {
        for (const char* nome : {"QUAART", "PREARTIVATO", "PREARTIMPON", "SCONTO", "TOTRIGIVATO", "TOTRIGIMPON",
                                 "CODIVA", "UDM"})
            campo(QString(), nome, &body);
        return;
    }
    const bool fornitore = record.testo(QStringLiteral("CA_CLIFOR")) == QLatin1String("F");
    const double totale = LeggiNumero(s(RigaStampa::TOTALE));
    campo(s(RigaStampa::QUANTITA), "QUAART", &body);
    campo(s(RigaStampa::PREZZO), "PREARTIVATO", &body);
    campo(s(RigaStampa::PREZZOIMPON), "PREARTIMPON", &body);
    campo(s(RigaStampa::SCONTO), "SCONTO", &body);
    campo(s(RigaStampa::TOTALE), "TOTRIGIVATO", &body);
    campo(soldi(fornitore ? totale : totale / (1 + LeggiNumero(s(RigaStampa::REPARTO)) / 100)), "TOTRIGIMPON", &body);
    campo(s(RigaStampa::REPARTO), "CODIVA", &body);
    campo(s(RigaStampa::UDM), "UDM", &body);
}

void CampiDDT::piedeUltimaPagina(vistora::Tail& tail) {
    Currency iva;
    for (int n = 0; n < 8; ++n)
        iva += Currency::fromDouble(record.numero(QStringLiteral("TV_TOTIVA") + QString::number(n)));
    const Currency totale = Currency::fromDouble(record.numero(QStringLiteral("TV_TOTALEDOCUMENTO")));
    campo(Format(totale, gFormatoValuta), "TOTDDT", &tail);
    campo(Format(iva, gFormatoValuta), "TOTIVA", &tail);
    campo(Format(totale - iva, gFormatoValuta), "TOTIMP", &tail);
    campo(record.testo(QStringLiteral("TV_DESCAU")), "DESCAU", &tail);
}

} // namespace bn
