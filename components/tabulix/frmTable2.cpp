/*
 * Edits a table whose rows are found by two keys, chosen in two lists. A click in the first list
 * stores its key in m_currentFirstKey and fills the second list with the rows under that key; a
 * click in the second list loads the record found by both keys. Each list item shows a description
 * and carries the database key in its user data. m_newRecord decides whether a save inserts or
 * updates: cmdNuovo_Click sets it, and choosing in either list or completing a save clears it.
 * After a save or a delete the first list is deselected, so the user starts again from the first
 * key.
 */
#include "components/tabulix/frmTable2.h"

#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "components/tabulix/ApplicaColori.h"
#include "components/tabulix/EditorSettings.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "widgets/stMultiButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlQuery>

namespace bn::tabulix {
namespace {

// Converts twips to pixels at 15 twips each: the window width of 7740 becomes 516.
int px(int twips) { return qRound(twips / 15.0); }

constexpr int kListLeft = 60, kList2Top = 1740, kListWidth = 5835, kListHeight = 1230;

// Turns a first key into the text for its box. Numbers go through CStr, with both integer types
// widened to 64 bits first, and other types, null included, go through EvitaNull.
QString comeTesto(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::Double:
        return CStr(v.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return CStr(static_cast<int64_t>(v.toLongLong()));
    default:
        return EvitaNull(v).toString();
    }
}

} // namespace

frmTable2::frmTable2(QWidget* parent) : EditorCampi(parent) {
    setObjectName(QStringLiteral("frmTable2"));
    setWindowTitle(QStringLiteral("Form1"));
    setFixedSize(px(7740), px(4110));
    Label1 = new QLabel(QStringLiteral("prima chiave"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(px(60), 0);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(px(kListLeft), px(240), px(kListWidth), px(kListHeight));
    // The first list sorts itself by the shown text as items are added, whatever order the query
    // returns. The second list has no such setting and depends on the ORDER BY in List1_Click.
    List1->setSortingEnabled(true);
    Label2 = new QLabel(QStringLiteral("seconda chiave"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(px(60), px(1500));
    List2 = new QListWidget(this);
    List2->setObjectName(QStringLiteral("List2"));
    List2->setGeometry(px(kListLeft), px(kList2Top), px(kListWidth), px(kListHeight));
    creaPulsanti(6000);
    connect(cmdNuovo, &bn::stMultiButton::Click, this, &frmTable2::cmdNuovo_Click);
    connect(cmdOK, &bn::stMultiButton::Click, this, &frmTable2::cmdOK_Click);
    connect(cmdElimina, &bn::stMultiButton::Click, this, &frmTable2::cmdElimina_Click);
    // itemClicked comes only from the mouse, not from setCurrentRow, which is why scegli calls the
    // handlers itself.
    connect(List1, &QListWidget::itemClicked, this, [this] { List1_Click(); });
    connect(List2, &QListWidget::itemClicked, this, [this] { List2_Click(); });
}

frmTable2::~frmTable2() = default;

void frmTable2::scegli(QListWidget* lista, int riga) {
    {
        // With signals blocked, the move is not reported to listeners of the list; the handler is
        // then called once, directly. A negative row also drops the selection, because the
        // handlers and chiaveScelta look at the selected state. Any list other than List1 is
        // treated as List2.
        const QSignalBlocker blocco(lista);
        lista->setCurrentRow(riga);
        if (riga < 0)
            lista->clearSelection();
    }
    if (lista == List1)
        List1_Click();
    else
        List2_Click();
}

QVariant frmTable2::chiaveScelta(QListWidget* lista) const {
    QListWidgetItem* item = lista->currentItem();
    // An item can remain current after its selection is cleared, so it counts as chosen only when
    // it is also selected. The null result means no choice, but a row whose key is null in the
    // database returns the same, so callers that test for null refuse both.
    if (!item || !item->isSelected())
        return QVariant();
    return item->data(Qt::UserRole);
}

bool frmTable2::Form_Load() {
    return caricaFinestra([this] {
        const EditorSettings& s = editorSettings();
        if (!s.FirstKeyDescription.isEmpty())
            Label1->setText(s.FirstKeyDescription);
        if (!s.SecondKeyDescription.isEmpty())
            Label2->setText(s.SecondKeyDescription);
        Label1->adjustSize();
        Label2->adjustSize();
        apriConnessioneLibreria();
        QSqlQuery q(connessione().database());
        connessione().run(
            q, selezioneLista(s.KeyForFirstListRecord, s.FirstListField, s.FirstTableName, s.FirstTableFilter), {});
        while (q.next()) {
            auto* item = new QListWidgetItem(EvitaNull(q.value(1)).toString());
            item->setData(Qt::UserRole, q.value(0));
            List1->addItem(item);
        }
        const int y = creaCampi(kListLeft, kList2Top, kListWidth, kListHeight, true);
        // Finds the control generated for the first key, ignoring case in the field name. The
        // control name is recorded for a combo as well, but the box kind only for line edits,
        // since casella returns a line edit. That box is disabled because its value follows the
        // choice in the first list and is not typed.
        for (const Controllo& c : m_controlli) {
            if (c.key.compare(s.FirstKeyFieldName, Qt::CaseInsensitive) != 0 || c.tipo == Tipo::Check)
                continue;
            m_firstKeyControlName = nomeTipo(c.tipo);
            m_firstKeyControlIndex = c.indice;
            if (c.tipo != Tipo::Combo) {
                m_firstKeyBoxKind = nomeTipo(c.tipo);
                m_firstKeyBoxIndex = c.indice;
                QLineEdit* box = casella(m_firstKeyBoxKind, c.indice);
                box->setEnabled(false);
                box->setProperty("PrimaChiave", true);
            }
        }
        verificaControlloChiave();
        adattaAltezza(y);
        ApplicaColori(this);
    });
}

void frmTable2::List1_Click() {
    const EditorSettings& s = editorSettings();
    const QVariant prima = chiaveScelta(List1);
    // Browsing leaves any new record behind: a later save edits what is shown.
    m_newRecord = false;
    List2->clear();
    // Without a choice there is no first key for a new record, so cmdNuovo is disabled. This
    // return skips the hiding of the fields further down, so cmdOK_Click and cmdElimina_Click do
    // that themselves before they deselect.
    if (!List1->currentItem() || !List1->currentItem()->isSelected()) {
        cmdNuovo->setEnabled(false);
        return;
    }
    {
        cmdNuovo->setEnabled(true);
        // Kept for nuovo and scrivi, which need the first key as the database holds it, not as the
        // list shows it.
        m_currentFirstKey = prima;
        try {
            QString sql = QStringLiteral("Select ") + s.KeyFieldName + QLatin1Char(',') + s.ListField +
                          QStringLiteral(" FROM ") + s.TableName + QStringLiteral(" WHERE ") + s.FirstKeyFieldName +
                          QStringLiteral("=?");
            if (!s.TableFilter.isEmpty())
                sql += QStringLiteral(" AND ") + s.TableFilter;
            sql += QStringLiteral(" order by ") + s.ListField;
            QSqlQuery q(connessione().database());
            connessione().run(q, sql, {prima});
            while (q.next()) {
                auto* item = new QListWidgetItem(EvitaNull(q.value(1)).toString());
                item->setData(Qt::UserRole, q.value(0));
                List2->addItem(item);
            }
        } catch (const RuntimeError& e) {
            segnalaErrore(e);
        }
    }
    // The controls may still show a record of the previously chosen first key. They are hidden,
    // and saving and deleting stay disabled, until a row of the second list is picked or a new
    // record is started.
    cmdElimina->setEnabled(false);
    cmdOK->setEnabled(false);
    NascondiCampi();
    setRecordChanged(false);
}

void frmTable2::List2_Click() {
    const EditorSettings& s = editorSettings();
    const QVariant prima = chiaveScelta(List1);
    const QVariant seconda = chiaveScelta(List2);
    if (prima.isNull() || !List2->currentItem())
        return;
    m_newRecord = false;
    try {
        // The values follow the order of the question marks: the second key belongs to
        // KeyFieldName and comes first, the first key comes after it.
        leggiRiga(s.KeyFieldName + QStringLiteral("=? AND ") + s.FirstKeyFieldName + QStringLiteral("=?"),
                  {seconda, prima});
    } catch (const RuntimeError& e) {
        segnalaErrore(e);
    }
    prontoPerModifica(true);
}

void frmTable2::cmdNuovo_Click() {
    // A default a control cannot take is reported; the window stays usable.
    riportaErrori([this] { nuovo(); });
}

void frmTable2::nuovo() {
    const EditorSettings& s = editorSettings();
    if (!confermaPerdita())
        return;
    // A new record needs its first key beforehand, both to number it and to fill its box.
    // m_newRecord is set only after this test and the confirmation, so a refusal leaves the window
    // in its former state.
    if (chiaveScelta(List1).isNull()) {
        messaggio(QStringLiteral("Selezionare una riga nella prima lista"));
        return;
    }
    m_newRecord = true;
    mostraEtichette();
    for (Controllo& c : m_controlli) {
        ScreenField* f = campoDi(c.key);
        if (!f)
            continue;
        const QString def = EvitaNull(f->DefaultVal).toString();
        switch (c.tipo) {
        case Tipo::Text: Text.at(c.indice)->setText(def); break;
        case Tipo::NumericText:
            // A nullable number starts empty, ignoring its default; otherwise an empty default
            // shows as 0.
            NumericText.at(c.indice)->setText(f->Nullable ? QString() : CStr(Val(def)));
            break;
        case Tipo::CurrencyText:
            CurrencyText.at(c.indice)->setText(Format(Currency::fromDouble(Val(def)), s.CurrencyFormat));
            break;
        case Tipo::DateText:
            DateText.at(c.indice)->setText(def.isEmpty() ? QString() : Format(CDate(def), s.DateFormat));
            break;
        case Tipo::Combo: Combo.at(c.indice)->setCurrentIndex(-1); break;
        case Tipo::Check:
            if (Val(def) == 1)
                Check.at(c.indice)->setChecked(true);
            else if (Val(def) == 0)
                Check.at(c.indice)->setChecked(false);
            break;
        }
        apriPerNuovo(c, *f);
    }
    m_originali.clear();
    ScreenField* chiave = campoDi(s.KeyFieldName);
    QLineEdit* box = casella(m_keyControlName, m_keyControlIndex);
    // Proposes the next number within the chosen first key, not within the whole table: if that
    // key has rows 1, 2 and 5, the box gets 6, even if another first key already reaches 40. A
    // first key without rows gives a null MAX and so 1. It runs after the loop, which would
    // otherwise overwrite the proposal with the default.
    if (chiave && chiave->FieldType == tipocampo::Numero && box) {
        try {
            const QVariant massimo = connessione().scalar(QStringLiteral("SELECT MAX(") + s.KeyFieldName +
                                                              QStringLiteral(") FROM ") + s.TableName +
                                                              QStringLiteral(" WHERE ") + s.FirstKeyFieldName +
                                                              QStringLiteral("=?"),
                                                          {m_currentFirstKey});
            box->setText(CStr(static_cast<int64_t>(massimo.isNull() ? 0 : massimo.toLongLong()) + 1));
            chiave->Value = box->text();
        } catch (const RuntimeError& e) {
            segnalaErrore(e);
        }
    }
    // Replaces the default the loop put in the first-key box with the key chosen in the list, and
    // copies the text to the field's Value. A date key is formatted with DateFormat like the other
    // date boxes. Nothing happens when the first key has no line edit.
    if (QLineEdit* primo = casella(m_firstKeyBoxKind, m_firstKeyBoxIndex)) {
        primo->setText(m_firstKeyBoxKind == QLatin1String("DateText")
                           ? Format(m_currentFirstKey.toDateTime(), s.DateFormat)
                           : comeTesto(m_currentFirstKey));
        if (ScreenField* f = campoDi(s.FirstKeyFieldName))
            f->Value = primo->text();
    }
    if (QWidget* w = primaModificabile())
        w->setFocus();
    prontoPerModifica(false);
}

namespace {
bool modificabile(const QWidget* w) {
    const auto* box = qobject_cast<const QLineEdit*>(w);
    // Uses isHidden instead of isVisible because it reflects the widget's own state, so the answer
    // is the same before the window is shown. Read-only applies to line edits alone; for other
    // widgets the cast gives null and that test is passed over. A null widget counts as not
    // editable.
    return w && w->isEnabled() && !w->isHidden() && w->focusPolicy() != Qt::NoFocus && !(box && box->isReadOnly());
}
} // namespace

QWidget* frmTable2::primaModificabile() const {
    // Text(1) is the first-key box on tables whose first key is text, and
    // that box is disabled: the next box the user can edit takes its place.
    if (Text.size() > 1 && modificabile(Text.at(1)))
        return Text.at(1);
    // The remaining controls are tried in the order of m_controlli; the caller has to expect
    // nullptr when none can be edited.
    for (const Controllo& c : m_controlli)
        if (QWidget* w = widgetDi(c.tipo, c.indice); modificabile(w))
            return w;
    return nullptr;
}

void frmTable2::scrivi() {
    const EditorSettings& s = editorSettings();
    scriviRiga(
        m_newRecord, s.KeyFieldName + QStringLiteral("=? AND ") + s.FirstKeyFieldName + QStringLiteral("=?"),
        [this] { return QVariantList{valoreControlloChiave(), chiaveScelta(List1)}; },
        [this, &s](db::Recordset& rs) {
            // The first key of a new row is the one chosen, whether or not a control shows it.
            if (m_newRecord && rs.fieldIndex(s.FirstKeyFieldName) >= 0 && m_firstKeyBoxKind.isEmpty() &&
                m_firstKeyControlName.isEmpty())
                rs.setValue(s.FirstKeyFieldName, m_currentFirstKey);
        });
}

void frmTable2::cmdOK_Click() {
    // There is no step that refills a list here: deselecting the first list empties the second,
    // and the next choice reads its rows again, with the saved one among them.
    salva(Operazione::SalvataggioDueChiavi, QStringLiteral("Blocco tabella non riuscito"), {[this] { scrivi(); }},
          [this] {
              // The fields are hidden and the button disabled before scegli, because List1_Click
              // returns early when nothing is chosen and would leave them as they are.
              NascondiCampi();
              cmdOK->setEnabled(false);
              scegli(List1, -1);
              setRecordChanged(false);
              m_newRecord = false;
          });
}

void frmTable2::cmdElimina_Click() {
    const EditorSettings& s = editorSettings();
    elimina(
        s.KeyFieldName + QStringLiteral("=? AND ") + s.FirstKeyFieldName + QStringLiteral("=?"),
        [this] { return QVariantList{valoreControlloChiave(), chiaveScelta(List1)}; },
        [this] {
            // Deleting a QListWidgetItem also takes it out of its list, and deleting null does
            // nothing, so no test is needed.
            delete List2->currentItem();
            NascondiCampi();
            cmdElimina->setEnabled(false);
            cmdOK->setEnabled(false);
            // This has to stay behind the delete itself, whose key values include the choice in
            // the first list that is dropped here.
            scegli(List1, -1);
            setRecordChanged(false);
        });
}

} // namespace bn::tabulix
