/*
 * Holds the fixed table of the shell's areas and a map of the factories that build their windows.
 * A factory is registered under an area's key; when the area is opened, the key is looked up, the
 * right to the area is checked, and the factory runs or a placeholder page takes its place.
 * Registering and opening both resolve the key through the table first, so a key missing from it
 * can be neither registered nor opened.
 */
#include "shell/AreaRegistry.h"

#include "core/FormStyle.h"
#include "core/Translation.h"
#include "shell/AreaRights.h"
#include "shell/ShellWidgets.h"

#include <QLabel>
#include <QMap>
#include <QVBoxLayout>

namespace bn {
namespace {

// A static local is built on the first call, so registrations made during static initialisation
// elsewhere find the map ready.
QMap<QString, FabbricaArea>& fabbriche() {
    static QMap<QString, FabbricaArea> map;
    return map;
}

} // namespace

const QList<DescrizioneArea>& descrizioniAree() {
    static const QList<DescrizioneArea> aree{
        {QStringLiteral("vendite"), QStringLiteral("frmVendita"), QStringLiteral("vendite"),
         QStringLiteral("gestione vendite")},
        {QStringLiteral("incassi"), QStringLiteral("frmIncassi"), QStringLiteral("incassi"),
         QStringLiteral("gestione incassi, chiusure, scadenze e situazione clienti")},
        {QStringLiteral("articoli"), QStringLiteral("frmArticoli"), QStringLiteral("articoli"),
         QStringLiteral("gestione articoli")},
        {QStringLiteral("clienti"), QStringLiteral("frmClienti"), QStringLiteral("clienti/for."),
         QStringLiteral("gestione clienti e fornitori")},
        {QStringLiteral("fidelity"), QStringLiteral("frmFidelity"), QString::fromUtf8("c.fedeltà"),
         QString::fromUtf8("gestione delle carte fedeltà")},
        {QStringLiteral("magazzino"), QStringLiteral("frmMagazzino"), QStringLiteral("magazzino"),
         QStringLiteral("gestione magazzino, arrivo merce, DDT, carichi e scarichi")},
        {QStringLiteral("ordini"), QStringLiteral("frmOrdini"), QStringLiteral("ordini"),
         QStringLiteral("gestione oridni a fornitori")},
        {QStringLiteral("stampe"), QStringLiteral("frmStampe"), QStringLiteral("stampe"),
         QStringLiteral("stampe listini, etichette, barcode, clienti")},
        {QStringLiteral("statistiche"), QStringLiteral("frmStatistiche"), QStringLiteral("statistiche"),
         QStringLiteral("Statistiche di vendita, di incasso e di magazzino")},
        {QStringLiteral("config"), QStringLiteral("frmConfig"), QStringLiteral("configura"),
         QStringLiteral("configurazione di Bancanova")},
    };
    return aree;
}

// Ignores case, so "Vendite" finds the entry "vendite"; an unknown key gives null. The pointer
// refers into the static const list: it stays valid while the program runs and must not be
// deleted.
const DescrizioneArea* descrizioneArea(const QString& chiave) {
    for (const DescrizioneArea& a : descrizioniAree()) {
        if (a.chiave.compare(chiave, Qt::CaseInsensitive) == 0) return &a;
    }
    return nullptr;
}

bool registraArea(const QString& chiave, FabbricaArea fabbrica) {
    const DescrizioneArea* area = descrizioneArea(chiave);
    if (!area) return false;
    // Stored under the table's spelling, not the caller's, because the map compares case. A second
    // registration replaces the first, and an empty factory takes the area back to its
    // placeholder.
    if (fabbrica)
        fabbriche().insert(area->chiave, std::move(fabbrica));
    else
        fabbriche().remove(area->chiave);
    return true;
}

// Null means an unknown key, with no notice, or a denied area, after one; callers must handle
// both.
std::unique_ptr<QWidget> creaArea(const QString& chiave) {
    const DescrizioneArea* area = descrizioneArea(chiave);
    if (!area) return nullptr;
    if (!areaConsentita(area->chiave)) {
        avviso(testoAreaNonAbilitata());
        return nullptr;
    }
    const auto it = fabbriche().constFind(area->chiave);
    if (it != fabbriche().constEnd() && *it) return (*it)();
    return creaAreaVuota(*area);
}

std::unique_ptr<QWidget> creaAreaVuota(const DescrizioneArea& area) {
    auto w = std::make_unique<QWidget>();
    w->setObjectName(area.finestra);
    w->setWindowTitle(Traduci(area.didascalia));
    // The layout and labels are children of the page, which deletes them with itself.
    auto* layout = new QVBoxLayout(w.get());
    auto* titolo = new QLabel(Traduci(area.didascalia), w.get());
    titolo->setObjectName(QStringLiteral("lblTitolo"));
    titolo->setFont(shellFont(QStringLiteral("Arial"), 18, true));
    titolo->setAlignment(Qt::AlignCenter);
    auto* nota = new QLabel(area.suggerimento, w.get());
    nota->setObjectName(QStringLiteral("lblNota"));
    nota->setFont(shellFont(QStringLiteral("Arial"), 11));
    nota->setAlignment(Qt::AlignCenter);
    // Equal stretches above and below keep the two labels vertically centred.
    layout->addStretch();
    layout->addWidget(titolo);
    layout->addWidget(nota);
    layout->addStretch();
    ImpostaStileForm(*w);
    return w;
}

} // namespace bn
