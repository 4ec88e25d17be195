/*
 * Runs the arrivals import window in two passes over one file. Picking a preset loads its
 * settings, choosing a file reads its rows into the grid as a preview, and starting the run opens
 * the same path again and hands its reader to importaArrivi, which calls back for progress lines
 * and for associations it needs answered. A completed run replaces the preview with the rows it
 * stored, sets the tag to "OK" and closes the window. The preset and the path are the state the
 * two passes share, so they must be set in that order before the run.
 */
#include "import/arrivals/frmImportaArrivi.h"

#include "base/RuntimeError.h"
#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "import/arrivals/AssociazioniArrivi.h"
#include "import/arrivals/ScritturaArrivi.h"
#include "import/arrivals/SorgenteArrivi.h"
#include "import/arrivals/VariantiArrivi.h"
#include "import/arrivals/frmAssociaCatMer.h"
#include "import/arrivals/frmAssociaIva.h"
#include "import/arrivals/frmAssociaReparto.h"
#include "widgets/KeyedGrid.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QResizeEvent>

namespace bn {

namespace {

// Holds the one file chooser the windows share, built at first use with Qt's open dialog; that
// dialog gives an empty string when cancelled.
frmImportaArrivi::SceltaFile& sceltaFile() {
    static frmImportaArrivi::SceltaFile s = [](QWidget* parent, const QString& filtro) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Selezione file da importare"), QString(),
                                            filtroFileDialogo(filtro));
    };
    return s;
}

// The association dialogs stay loaded once used, for the program's life.
// The category dialog reads its list at every question; the others read
// theirs when they are first made.
template <typename D, typename... A> D& dialogo(A&... argomenti) {
    // One pointer for each dialog type. The arguments count only when the dialog is made: later
    // calls get the existing one whatever they pass. QPointer turns null if the dialog is deleted,
    // and the next call then makes a new one.
    static QPointer<D> d;
    if (!d) {
        d = new D(argomenti...);
        // No parent is passed to delete these dialogs, so they are released as the application
        // quits.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, d.data(), &QObject::deleteLater);
    }
    return *d;
}

} // namespace

// Turns "Excel|*.xls;*.xlsx|Testo|*.txt" into "Excel (*.xls *.xlsx);;Testo (*.txt)". Text without
// a bar is returned unchanged, and a last description without its pattern is dropped.
QString filtroFileDialogo(const QString& filtro) {
    const QStringList parti = filtro.split(QLatin1Char('|'));
    if (parti.size() < 2) return filtro;
    QStringList out;
    for (int i = 0; i + 1 < parti.size(); i += 2)
        out << parti[i] + QStringLiteral(" (") +
                   QString(parti[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
    return out.join(QStringLiteral(";;"));
}

// An empty function is stored as it is, and cmdSeleziona_Click then behaves as if the choice had
// been cancelled.
void frmImportaArrivi::setSceltaFile(SceltaFile scelta) {
    sceltaFile() = scelta ? std::move(scelta) : SceltaFile();
}

frmImportaArrivi::frmImportaArrivi(db::Connection& conn, QWidget* parent) : QDialog(parent), m_conn(conn) {
    setObjectName(QStringLiteral("frmImportaArrivi"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(9525 / 15, 6870 / 15);
    setWindowTitle(Traduci(QStringLiteral("Importazione arrivi ed articoli da file excel")));
    lbTipo = new QLabel(Traduci(QStringLiteral("tipo di file")), this);
    lbTipo->setObjectName(QStringLiteral("lbTipo"));
    cbPreset = new QComboBox(this);
    cbPreset->setObjectName(QStringLiteral("cbPreset"));
    cbPreset->setEditable(false);
    const auto tasto = [this](const char* nome, const char* testo) {
        auto* b = new stMultiButton(this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setCaption(Traduci(QString::fromUtf8(testo)));
        return b;
    };
    cmdSeleziona = tasto("cmdSeleziona", "seleziona file");
    cmdAvvia = tasto("cmdAvvia", "avvia importazione");
    cmdAnnulla = tasto("cmdAnnulla", "esci");
    iGrid = new KeyedGrid(this);
    iGrid->setObjectName(QStringLiteral("iGrid"));
    Lista = new QListWidget(this);
    Lista->setObjectName(QStringLiteral("Lista"));
    // The progress list lies over the grid in the same rectangle, so it stays hidden except during
    // a run.
    Lista->hide();

    // Read by its own path: the application INI stays the program's.
    for (const VocePreset& v : elencoPreset(fileImporter()))
        cbPreset->addItem(v.nome, v.numero);
    // Filling the combo selected its first entry without loading a preset; clearing it keeps the
    // box and m_preset in agreement.
    cbPreset->setCurrentIndex(-1);

    // The keys are the ones aggiungiRiga writes its cells by, so a key changed here must change
    // there too.
    const struct {
        const char* chiave;
        QString titolo;
    } colonne[] = {
        {"CODICE", Traduci(QStringLiteral("codice"))},
        {"BARCODE", Traduci(QStringLiteral("barcode"))},
        {"DESCRIZIONE", Traduci(QStringLiteral("descrizione"))},
        {"CODIVA", Traduci(QStringLiteral("cod.IVA"))},
        {"REPARTO", Traduci(QStringLiteral("reparto"))},
        {"SP1", Traduci(gNomeSpec1)},
        {"SP2", Traduci(gNomeSpec2)},
        {"CM1", Traduci(gNomeCatMer1)},
        {"CM2", Traduci(gNomeCatMer2)},
        {"COSTO", Traduci(QStringLiteral("costo"))},
        {"PREZZO", Traduci(QStringLiteral("prezzo"))},
        {"QUANTITA", Traduci(QStringLiteral("quant."))},
    };
    for (const auto& c : colonne)
        iGrid->addColumn(QString::fromLatin1(c.chiave), c.titolo, 80, 0);
    // A column without a configured name is hidden, not left out, so aggiungiRiga can fill every
    // row the same way.
    if (gNomeSpec1.isEmpty()) iGrid->setColumnHidden(iGrid->columnOf(QStringLiteral("SP1")), true);
    if (gNomeSpec2.isEmpty()) iGrid->setColumnHidden(iGrid->columnOf(QStringLiteral("SP2")), true);

    // Qt emits `activated` only for a choice by the user, not when the code sets the index.
    connect(cbPreset, &QComboBox::activated, this, [this](int) { cbPreset_Click(); });
    connect(cmdSeleziona, &stMultiButton::Click, this, &frmImportaArrivi::cmdSeleziona_Click);
    connect(cmdAvvia, &stMultiButton::Click, this, &frmImportaArrivi::cmdAvvia_Click);
    connect(cmdAnnulla, &stMultiButton::Click, this, &frmImportaArrivi::cmdAnnulla_Click);
    ImpostaStileForm(*this);
}

frmImportaArrivi::~frmImportaArrivi() = default;

// Places everything by hand from the window's size. At 635 by 458 the grid starts at 68 and is 344
// high, so it ends at 412, one margin of 8 above the buttons at 420.
void frmImportaArrivi::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int w = width(), h = height(), m = 8, bh = 30;
    lbTipo->setGeometry(m, m, 200, 20);
    cbPreset->setGeometry(m, m + 22, std::max(120, w - 3 * m - 160), bh - 4);
    cmdSeleziona->setGeometry(w - m - 160, m + 20, 160, bh);
    const QRect centro(m, m + 22 + bh + m, w - 2 * m, h - (m + 22 + bh + m) - bh - 2 * m);
    iGrid->setGeometry(centro);
    Lista->setGeometry(centro);
    cmdAnnulla->setGeometry(w - m - 140, h - m - bh, 140, bh);
    cmdAvvia->setGeometry(w - 2 * m - 140 - 180, h - m - bh, 180, bh);
}

// The bn:: prefix reaches the free function; without it the name would find this member, which
// would call itself forever.
QString frmImportaArrivi::CodiceSp1(db::Connection& conn, const QString& d) {
    return bn::CodiceSp1(conn, d);
}
QString frmImportaArrivi::CodiceSp2(db::Connection& conn, const QString& d) {
    return bn::CodiceSp2(conn, d);
}

// With 20 lines, item 8 goes to the top and items 8 to 19 stay in view. processEvents also
// delivers waiting clicks and keys, so other handlers may run before this returns.
void frmImportaArrivi::Mostra() {
    if (Lista->count() > 12)
        Lista->scrollToItem(Lista->item(Lista->count() - 12), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
}

// The item data is the preset's number. With nothing selected it reads as 0, and the preset
// already loaded stays.
void frmImportaArrivi::cbPreset_Click() {
    const int n = cbPreset->currentData().toInt();
    if (n < 1) return;
    m_preset = caricaPreset(fileImporter(), n);
}

// The two arrays are matched by position: a field added to one needs its key at the same place in
// the other.
void frmImportaArrivi::aggiungiRiga(const RigaArrivo& r) {
    const int n = iGrid->appendRow();
    const QString celle[] = {r.CODICE, r.BARCODE, r.DESCRIZIONE, r.CODIVA, r.REPARTO, r.SP1,
                             r.SP2,    r.CM1,     r.CM2,         r.COSTO,  r.PREZZO};
    const char* chiavi[] = {"CODICE", "BARCODE", "DESCRIZIONE", "CODIVA", "REPARTO", "SP1",
                            "SP2",    "CM1",     "CM2",         "COSTO",  "PREZZO"};
    for (size_t i = 0; i < std::size(celle); ++i)
        iGrid->setCell(n, QString::fromLatin1(chiavi[i]), celle[i]);
    iGrid->setCell(n, QStringLiteral("QUANTITA"), r.QUANTITA);
}

void frmImportaArrivi::cmdSeleziona_Click() {
    if (cbPreset->currentIndex() < 0 || !m_preset) {
        gMsg->MsgBox(Traduci(QStringLiteral("Selezionare un preset prima di scegliere il file")), 8);
        return;
    }
    const QString percorso = sceltaFile() ? sceltaFile()(this, m_preset->fileFilter) : QString();
    if (percorso.isEmpty()) return;
    // Kept for cmdAvvia_Click, which reads the file again from this path.
    m_percorso = percorso;
    MostraOccupato();
    try {
        SorgenteArrivi sorgente;
        // The grid is cleared only after the source has opened, so a file that does not open
        // leaves the earlier rows on view.
        if (!sorgente.apri(m_percorso, *m_preset)) {
            NascondiOccupato();
            return;
        }
        iGrid->clearGrid(false);
        iGrid->setUpdatesEnabled(false);
        // Has to run on success and on failure alike, or the grid would stay frozen with its
        // updates off. The inner catch takes any exception for that reason, then passes it on.
        const auto fine = [this] {
            iGrid->resizeColumnsToContents();
            iGrid->setUpdatesEnabled(true);
        };
        try {
            leggiRigheArrivo(sorgente.lettore(), *m_preset, [this](const RigaArrivo& r) { aggiungiRiga(r); },
                             &sorgente.segni());
        } catch (...) {
            fine();
            throw;
        }
        fine();
    } catch (const RuntimeError& e) {
        NascondiOccupato();
        MostraErrore(e, QStringLiteral("in frmImportaArrivi.cmdSeleziona"));
        return;
    }
    NascondiOccupato();
}

// Gives nullopt when the question is abandoned and an empty string when a category is deliberately
// left out. Closing the box differs by type: it means no category for the two category levels, but
// an abandoned question for departments and VAT codes.
std::optional<QString> frmImportaArrivi::chiedi(int tipo, const QString& articolo, const QString& valore) {
    const auto t = static_cast<TipoAssociazione>(tipo);
    if (t == TipoAssociazione::CatMer1 || t == TipoAssociazione::CatMer2) {
        frmAssociaCatMer& d = dialogo<frmAssociaCatMer>();
        // Both category levels share one dialog, so the level must be set before each question.
        d.Display(t == TipoAssociazione::CatMer1 ? 1 : 2, m_conn);
        d.prepara(articolo, valore);
        d.exec();
        if (d.annullato()) return std::nullopt;
        // No entry chosen, or the dialog closed by its box: no category.
        if (d.Tag() != QLatin1String("OK") || d.cbCatMer1->currentIndex() < 0) return QString();
        // The code is taken from the last five characters of the entry: one ending in "   12"
        // gives "12".
        return d.cbCatMer1->currentText().right(5).trimmed();
    }
    if (t == TipoAssociazione::Reparti) {
        frmAssociaReparto& d = dialogo<frmAssociaReparto>(m_conn);
        d.prepara(articolo, valore);
        d.exec();
        if (d.Tag() != QLatin1String("OK")) return std::nullopt;
        // The answer is the RP_ID stored with the entry, as text, not the description shown.
        return d.cbReparti->currentData().toString();
    }
    frmAssociaIva& d = dialogo<frmAssociaIva>(m_conn);
    d.prepara(articolo, valore);
    d.exec();
    if (d.Tag() != QLatin1String("OK")) return std::nullopt;
    return d.cbIva->currentText().right(5).trimmed();
}

void frmImportaArrivi::cmdAvvia_Click() {
    if (cbPreset->currentIndex() < 0 || !m_preset) return;
    Lista->show();
    Lista->raise();
    // Declared outside the try because its outcome is tested after a failure too.
    EsitoArrivi esito;
    try {
        SorgenteArrivi sorgente;
        // The rows come from the file and not from the grid, so the preview has no part in what is
        // written.
        if (sorgente.apri(m_percorso, *m_preset)) {
            AbbinaArrivi abbina(
                *m_preset, fileImporter(),
                [this](TipoAssociazione tipo, const QString& articolo, const QString& valore) {
                    return chiedi(static_cast<int>(tipo), articolo, valore);
                });
            // The last 8 lines stay in view; the list repaints without
            // letting other input in.
            esito = importaArrivi(
                m_conn, *m_preset, sorgente.lettore(), abbina,
                [this](const QString& riga) {
                    Lista->addItem(riga);
                    // With 9 lines, item 1 moves to the top and the first line scrolls out.
                    if (Lista->count() > 8)
                        Lista->scrollToItem(Lista->item(Lista->count() - 8),
                                            QAbstractItemView::PositionAtTop);
                    Lista->repaint();
                },
                [&sorgente] { return sorgente.numeroRiga(); }, &sorgente.segni());
        }
    } catch (const RuntimeError& e) {
        MostraErrore(e, kLuogoAvvio);
    }
    Lista->hide();
    // The window stays open with its preset and path, so the run can be started again.
    if (!esito.completa) return;
    // The arrival takes the rows the run stored, each with the article and
    // the variant it went to; the rows not taken stay out of it.
    iGrid->clearGrid(false);
    for (const RigaArrivo& r : esito.righe)
        aggiungiRiga(r);
    gMsg->MsgBox(messaggioFineArrivi(esito), 8);
    // Set before accept(), so the tag is ready when exec() returns to the caller.
    m_tag = QStringLiteral("OK");
    accept();
}

void frmImportaArrivi::cmdAnnulla_Click() {
    m_tag.clear();
    reject();
}

// Closing by the title bar counts as leaving: the tag is emptied as in cmdAnnulla_Click.
void frmImportaArrivi::closeEvent(QCloseEvent* event) {
    m_tag.clear();
    QDialog::closeEvent(event);
}

} // namespace bn
