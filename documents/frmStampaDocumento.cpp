/*
 * Prints saved invoices, credit notes and delivery notes, and asks whether another copy is wanted.
 * An entry method stores the sale number and the choice between register and report, reads the
 * header through leggiTestata, and hands over to stampa, which loads the rows, prints and leaves
 * the question on show. On the report route Preview drives the print and m_campi fills it in
 * through the signals connected in the constructor. The two serial printer methods stand apart:
 * they compose one block of bytes, send it and close without asking. Conn must be set before any
 * of these entry methods runs.
 */
#include "documents/frmStampaDocumento.h"

#include "documents/StampaSeriale.h"
#include "documents/TestoRegistratore.h"

#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/Translation.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "register/SerialControl.h"
#include "widgets/WindowHelpers.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace bn {

namespace {

// The caller chooses only x, as y and the size are fixed: with 30 and 140 the two keys span 30 to
// 120 and 140 to 230, inside a window 260 wide.
stMultiButton* pulsante(QWidget* parent, const char* nome, const QString& testo, int x) {
    auto* b = new stMultiButton(parent);
    b->setObjectName(QLatin1String(nome));
    b->setCaption(testo);
    b->setGeometry(x, 45, 90, 30);
    return b;
}

} // namespace

// The pointers come in by reference, so the two unrelated window classes that call this get their
// own members filled in.
void ComponiFinestraStampa(QWidget& w, const QString& titolo, const QString& inCorso, QFrame*& frStampa,
                           QLabel*& Label2, QLabel*& Label1, stMultiButton*& cmdConferma, stMultiButton*& cmdAnnulla) {
    w.setFixedSize(260, 88);
    w.setWindowTitle(Traduci(titolo));
    Label1 = new QLabel(QStringLiteral("Stampa nuova copia ?"), &w);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(10, 8, 240, 30);
    Label1->setAlignment(Qt::AlignCenter);
    cmdConferma = pulsante(&w, "cmdConferma", QStringLiteral("si"), 30);
    cmdAnnulla = pulsante(&w, "cmdAnnulla", QStringLiteral("no"), 140);
    // Created after the question and its keys, and as large as the window, so it lies on top of
    // them. Its filled background hides them, and hiding this frame is what uncovers the question.
    frStampa = new QFrame(&w);
    frStampa->setObjectName(QStringLiteral("frStampa"));
    frStampa->setGeometry(0, 0, 260, 88);
    frStampa->setAutoFillBackground(true);
    Label2 = new QLabel(Traduci(inCorso), frStampa);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(10, 25, 240, 30);
    Label2->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("Arial"), 12);
    f.setBold(true);
    Label1->setFont(f);
    Label2->setFont(f);
    // Styling comes last, once all the controls exist.
    ImpostaStileForm(w);
}

// Takes ownership of the field object that the derived class builds. That object must be of the
// class the derived code expects, because campiFattura casts it without a check.
frmStampaDocumento::frmStampaDocumento(std::unique_ptr<CampiDocumento> campi, const QString& titolo,
                                       const QString& inCorso, const QString& modulo, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_campi(std::move(campi)),
      m_modulo(modulo), m_comm(std::make_unique<QtSerialControl>()) {
    ComponiFinestraStampa(*this, titolo, inCorso, frStampa, Label2, Label1, cmdConferma, cmdAnnulla);

    // Gives the field object a way to write into the layout without knowing Preview.
    m_campi->imposta = [this](const QString& v, const QString& c, vistora::Section* s) {
        Preview.SetModuloStampa(v, c, s);
    };
    connect(&Preview, &vistora::VantuPreview::BeforePrintStart,
            [this](std::shared_ptr<vistora::Head>& h, std::shared_ptr<vistora::Tail>&) {
                // What the layout's last tail has room for decides what follows the rows.
                m_campi->piedeFinale = Preview.HasLastTail() ? Preview.LastTail().get() : nullptr;
                // Runs after piedeFinale is set above, so inizio can already tell whether the
                // layout has a last tail; the pointer is null when it has none.
                m_campi->inizio(*h);
            });
    connect(&Preview, &vistora::VantuPreview::BeforePrintHeader, [this](vistora::Head& h) { m_campi->intestazione(h); });
    // The flag fine is passed on by reference, so rigaCorpo is the one that can change it for
    // Preview.
    connect(&Preview, &vistora::VantuPreview::BeforePrintBodyLine,
            [this](vistora::Body& b, bool& fine) { m_campi->rigaCorpo(b, fine); });
    connect(&Preview, &vistora::VantuPreview::BeforePrintLastTail,
            [this](vistora::Tail& t) { m_campi->piedeUltimaPagina(t); });

    // Answering "no" drops the header record as well as closing, so the window keeps no data of
    // the document it printed.
    connect(cmdAnnulla, &stMultiButton::Click, this, [this] {
        m_campi->record.svuota();
        close();
    });
    // On the register the whole print starts again from the database through nuovaCopia. On the
    // report route stampaReport runs alone and prints the header and rows already in memory.
    connect(cmdConferma, &stMultiButton::Click, this, [this] {
        m_campi->rigaCorrente = 1;
        try {
            if (m_suRegistratore)
                nuovaCopia();
            else
                stampaReport();
        } catch (const RuntimeError& e) {
            // The error is shown here because Qt does not support an exception leaving a slot.
            MostraErrore(e, QStringLiteral("in cmdConferma_Click di ") + objectName());
        }
    });
}

// The previous control is destroyed here, so a reference taken earlier from MSComm() must not be
// used afterwards. The new one must not be null, as MSComm() dereferences it.
void frmStampaDocumento::setMSComm(std::unique_ptr<SerialControl> comm) { m_comm = std::move(comm); }

namespace {

double altezzaRicevuta() { return Val(read(cfg::RDC::AltezzaRicevutaFiscale)); }

} // namespace

// Does not go through stampa: no register, no report and no question at the end. Copie and Taglia
// come from the caller and are not kept for a later copy.
void frmStampaFattura::StampaFatturaFiscale(int32_t NumVen, int32_t Copie, bool Taglia) {
    RecordDocumento& d = campi().record;
    // Leaves before the window is shown when the read succeeds but finds no such sale. A read that
    // returns false does not take this exit, as in leggiTestata.
    if (LeggiRecordDocumento(*Conn, QStringLiteral("SELECT * FROM MOVIMENTI_TESTATE WHERE TV_ID=?"), {NumVen}, d) &&
        !d.trovato())
        return;
    m_numVen = NumVen;
    show();
    SempreInPrimoPiano(this, true);
    RigheStampa righe;
    CaricaRigheSeriale(*Conn, d.testo(QStringLiteral("TV_CODPV")), NumVen, false, righe);
    // One copy is composed here; the number of copies matters only to the sending call below.
    const QByteArray copia = CopiaSeriale(*Conn, DocumentoSeriale::Fattura, d, righe, altezzaRicevuta(), Taglia);
    InviaCopieSeriali(MSComm(), CommPort, CommSettings, copia, Copie);
    frStampa->hide();
    close();
}

frmStampaDDT::frmStampaDDT(QWidget* parent)
    : frmStampaDocumento(std::make_unique<CampiDDT>(), QStringLiteral("Stampa DDT"),
                         QStringLiteral("Stampa documento in corso"), QStringLiteral("DDT.mod"), parent) {
    setObjectName(QStringLiteral("frmStampaDDT"));
}

// Unlike the invoice, a failed read and a missing document both give false, so nothing is printed.
// The left join keeps a movement whose causale has no match, and brings in CA_CLIFOR, which
// caricaRighe needs.
bool frmStampaDDT::leggiTestata() {
    return LeggiRecordDocumento(*Conn,
                                QStringLiteral("SELECT * FROM MOVIMENTI_TESTATE LEFT JOIN CAUSALIMAGAZZINO ON "
                                               "CAUSALIMAGAZZINO.CA_CODICE=MOVIMENTI_TESTATE.TV_CAUSALE WHERE TV_ID=?"),
                                {m_numVen}, campi().record) &&
           campi().record.trovato();
}

// Relies on the record leggiTestata has just read, for the store and for CA_CLIFOR. The flag is
// true for "C" alone.
void frmStampaDDT::caricaRighe() {
    CaricaRigheDDT(*Conn, campi().record.testo(QStringLiteral("TV_CODPV")), m_numVen,
                   campi().record.testo(QStringLiteral("CA_CLIFOR")) == QLatin1String("C"), campi().righe);
}

void frmStampaDDT::StampaDDT(int32_t NumVen) {
    m_numVen = NumVen;
    // Keeps both stampa and the "si" key on the report route, the only one a delivery note has:
    // its register text is empty.
    m_suRegistratore = false;
    if (!leggiTestata()) return;
    stampa();
}

frmStampaRicevutaFiscale::frmStampaRicevutaFiscale(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_comm(std::make_unique<QtSerialControl>()) {
    setObjectName(QStringLiteral("frmStampaRicevutaFiscale"));
    ComponiFinestraStampa(*this, QStringLiteral("Stampa ricevuta"), QStringLiteral("Stampa in corso"), frStampa,
                          Label2, Label1, cmdConferma, cmdAnnulla);
    // Its texts stay as they are, untranslated.
    setWindowTitle(QStringLiteral("Stampa ricevuta"));
    Label2->setText(QStringLiteral("Stampa in corso"));
}

frmStampaRicevutaFiscale::~frmStampaRicevutaFiscale() = default;

void frmStampaRicevutaFiscale::setMSComm(std::unique_ptr<SerialControl> comm) { m_comm = std::move(comm); }

void frmStampaRicevutaFiscale::StampaRicevuta(int32_t NumVen, int32_t Copie, bool Taglia) {
    // Rows are ordered by department only when the setting reads as exactly 1; with 0 or 2 the
    // flag is false. The invoice on the same kind of printer passes false outright.
    const bool perReparto = Val(read(cfg::RDC::OrdinaRicevuta)) == 1;
    // A local record is enough, since this window closes after printing and offers no further
    // copy.
    RecordDocumento d;
    if (LeggiRecordDocumento(*Conn, QStringLiteral("SELECT * FROM MOVIMENTI_TESTATE WHERE TV_ID=?"), {NumVen}, d) &&
        !d.trovato())
        return;
    show();
    SempreInPrimoPiano(this, true);
    RigheStampa righe;
    CaricaRigheSeriale(*Conn, d.testo(QStringLiteral("TV_CODPV")), NumVen, perReparto, righe);
    const QByteArray copia = CopiaSeriale(*Conn, DocumentoSeriale::Ricevuta, d, righe, altezzaRicevuta(), Taglia);
    InviaCopieSeriali(MSComm(), CommPort, CommSettings, copia, Copie);
    frStampa->hide();
    close();
}

void frmStampaDocumento::sopraLaFinestraModale() {
    QWidget* modale = QApplication::activeModalWidget();
    // Nothing to do without a modal window, when this window is itself the modal one, or when it
    // was already joined to it by an earlier print.
    if (!modale || modale == this || parentWidget() == modale) return;
    // setParent hides a widget, so its visibility is noted first and restored afterwards. The
    // flags are passed along because the form of setParent without them would turn the window into
    // a plain child inside the other one.
    const bool visibile = isVisible();
    setParent(modale, windowFlags());
    if (visibile) show();
}

// Expects m_numVen, m_suRegistratore and the header record to be set already. The parent is
// settled before the window is shown, and the question comes up only if the print did not throw.
void frmStampaDocumento::stampa() {
    sopraLaFinestraModale();
    show();
    SempreInPrimoPiano(this, true);
    // Handed over at each print, because the caller may set a different Conn between one print and
    // the next.
    m_campi->conn = Conn;
    try {
        caricaRighe();
        if (m_suRegistratore) {
            // When the wait for the register fails, the window goes away without asking about a
            // copy, as none was printed.
            if (!AttendiRegistratore(impossibile())) {
                frStampa->hide();
                hide();
                return;
            }
            InviaDocumentoNonFiscale(testoRegistratore());
        } else {
            stampaReport();
        }
    } catch (...) {
        // The caller reports the error; the busy window does not outlive it.
        NascondiOccupato();
        // Rethrows the same exception with its type intact, so a handler for RuntimeError further
        // up still catches it.
        throw;
    }
    dopoLaCopia();
}

void frmStampaDocumento::caricaRighe() {
    // The rows belong to the header's store: another store's document of the
    // same number never lends its rows.
    CaricaRigheDocumento(*Conn, m_campi->record.testo(QStringLiteral("TV_CODPV")), m_numVen, m_campi->righe);
}

void frmStampaDocumento::stampaReport() {
    Preview.setDataPath(gDataPath);
    // No separator is added, so gDataPath has to end with one: the delivery note opens gDataPath
    // followed directly by "DDT.mod".
    Preview.setFile(gDataPath + m_modulo);
    Preview.setShowPreview(false);
    // Rows start from 1 again, since a second copy reuses the same field object, whose counter the
    // first copy has moved on.
    m_campi->rigaCorrente = 1;
    // Lets the window paint its progress text before the print takes over the thread. Other
    // pending events are handled here too.
    QCoreApplication::processEvents();
    Preview.PrintReport();
}

// Ends the busy state, then uncovers the question by hiding the frame above it. The window is
// shown afresh and put in front again to receive the answer.
void frmStampaDocumento::dopoLaCopia() {
    NascondiOccupato();
    frStampa->hide();
    hide();
    show();
    SempreInPrimoPiano(this, true);
}

frmStampaFattura::frmStampaFattura(QWidget* parent)
    : frmStampaDocumento(std::make_unique<CampiFattura>(), QStringLiteral("Stampa fattura"),
                         QStringLiteral("Stampa fattura in corso"), QStringLiteral("fattsco.mod"), parent) {
    setObjectName(QStringLiteral("frmStampaFattura"));
}

// The customer is matched on store and code together, since a code alone may belong to another
// store's customer. The left join lets an invoice without a matching customer print as well.
bool frmStampaFattura::leggiTestata() {
    CampiFattura& c = campiFattura();
    if (!LeggiRecordDocumento(*Conn,
                              QStringLiteral("SELECT * FROM MOVIMENTI_TESTATE LEFT JOIN CLIFOR ON "
                                             "CLIFOR.CF_CODPV=MOVIMENTI_TESTATE.TV_CF_CODPV AND "
                                             "CLIFOR.CF_CODICE=MOVIMENTI_TESTATE.TV_CLIENTE WHERE TV_ID=?"),
                              {m_numVen}, c.record))
        return true; // reported; the print goes on and fails on its first column
    if (!c.record.trovato()) return false;
    // Both values come from the joined customer columns and must be set here, before
    // testoRegistratore passes them on.
    c.taxFree = c.record.flag(QStringLiteral("CF_TAXFREE"));
    c.passaporto = c.record.testo(QStringLiteral("CF_CODFISC"));
    return true;
}

QStringList frmStampaFattura::testoRegistratore() {
    CampiFattura& c = campiFattura();
    return TestoFatturaRegistratore(*Conn, c.record, c.righe, c.taxFree, c.passaporto);
}

// The try covers only the header. Errors from stampa go on to the caller; for a further copy that
// is the "si" handler, which reports them.
void frmStampaFattura::StampaFattura(int32_t NumVen, bool SuRegistratore) {
    try {
        MostraOccupato();
        m_numVen = NumVen;
        m_suRegistratore = SuRegistratore;
        if (!leggiTestata()) {
            NascondiOccupato();
            return;
        }
    } catch (const RuntimeError& e) {
        NascondiOccupato();
        MostraErrore(e, QStringLiteral("in StampaFattura di frmStampaFattura"));
        return;
    }
    stampa();
}

frmStampaNotaCredito::frmStampaNotaCredito(QWidget* parent)
    : frmStampaDocumento(std::make_unique<CampiNotaCredito>(), QStringLiteral("Stampa nota di credito"),
                         QStringLiteral("stampa nota di credito in corso"), QStringLiteral("notacredito.mod"),
                         parent) {
    setObjectName(QStringLiteral("frmStampaNotaCredito"));
}

// Reads no customer columns. As with the invoice, a failed read answers true, and only a document
// that is really absent answers false.
bool frmStampaNotaCredito::leggiTestata() {
    if (!LeggiRecordDocumento(*Conn, QStringLiteral("SELECT * FROM MOVIMENTI_TESTATE WHERE TV_ID=?"), {m_numVen},
                              campi().record))
        return true;
    return campi().record.trovato();
}

QStringList frmStampaNotaCredito::testoRegistratore() {
    return TestoNotaCreditoRegistratore(*Conn, campi().record, campi().righe);
}

// The number and the route are stored before the header is read, because leggiTestata uses
// m_numVen and nuovaCopia later repeats the print from both members.
void frmStampaNotaCredito::StampaNotaCredito(int32_t NumVen, bool SuRegistratore) {
    MostraOccupato();
    m_numVen = NumVen;
    m_suRegistratore = SuRegistratore;
    if (!leggiTestata()) {
        NascondiOccupato();
        return;
    }
    stampa();
}

} // namespace bn
