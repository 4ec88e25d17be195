#include "components/tabulix/EditorCampi.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "components/tabulix/EditorSettings.h"
#include "components/tabulix/bnvListSelect.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "widgets/stMultiButton.h"
#include "widgets/FieldExit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>

namespace bn::tabulix {
namespace {

int px(int twips) { return qRound(twips / 15.0); }
int twips(int pixels) { return pixels * 15; }

QString testo(const QVariant& v) { return EvitaNull(v).toString(); }

bool inVigore(const QVariant& limite) { return !testo(limite).isEmpty(); }

// A number read from the database as the box shows it (decimal comma).
QString numeroComeTesto(const QVariant& v) {
    if (v.isNull())
        return QString();
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return CStr(v.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return CStr(static_cast<int64_t>(v.toLongLong()));
    default:
        if (v.metaType().id() == qMetaTypeId<Currency>())
            return CStr(v.value<Currency>());
        return v.toString();
    }
}

QDateTime comeData(const QVariant& v) {
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return CDate(v.toString());
}

} // namespace

int messaggio(const QString& testo, int pulsanti, const QString& titolo) {
    return MsgBoxSistema(testo, pulsanti, titolo.isEmpty() ? titoloLibreria() : titolo);
}

void segnalaErrore(const RuntimeError& e) {
    messaggio(QStringLiteral("Errore: ") + QString::number(e.number()) + QStringLiteral(" - ") + e.description());
}

void riportaErrori(const std::function<void()>& step) {
    try {
        step();
    } catch (const RuntimeError& e) {
        segnalaErrore(e);
    }
}

Clessidra::Clessidra() { QApplication::setOverrideCursor(Qt::WaitCursor); }
Clessidra::~Clessidra() { QApplication::restoreOverrideCursor(); }

EditorCampi::EditorCampi(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The templates: element 0 of every array, never shown.
    auto casellaModello = [this](QList<QLineEdit*>& a, const char* nome) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(nome) + QStringLiteral("_0"));
        e->setGeometry(0, 0, px(675), px(285));
        e->hide();
        a << e;
    };
    casellaModello(Text, "Text");
    casellaModello(NumericText, "NumericText");
    casellaModello(CurrencyText, "CurrencyText");
    casellaModello(DateText, "DateText");
    auto* c = new QCheckBox(QStringLiteral("Check"), this);
    c->setObjectName(QStringLiteral("Check_0"));
    c->hide();
    Check << c;
    for (QList<QComboBox*>* a : {&Combo, &ComboKeys}) {
        auto* cb = new QComboBox(this);
        cb->setObjectName((a == &Combo ? QStringLiteral("Combo") : QStringLiteral("ComboKeys")) + QStringLiteral("_0"));
        cb->hide();
        *a << cb;
    }
    auto* l = new QLabel(QStringLiteral("Label"), this);
    l->setObjectName(QStringLiteral("Label_0"));
    l->hide();
    Label << l;
    auto* d = new QLabel(this);
    d->setObjectName(QStringLiteral("lbDesc_0"));
    d->setFrameShape(QFrame::Box);
    d->hide();
    lbDesc << d;
}

EditorCampi::~EditorCampi() = default;

void EditorCampi::creaPulsanti(int left) {
    auto crea = [&](bn::stMultiButton*& b, const char* nome, const QString& caption, int top, int height) {
        b = new bn::stMultiButton(this);
        b->setObjectName(QLatin1String(nome));
        b->setButtonType(3);
        b->setColorScheme(2);
        b->setShowFocusRect(true);
        b->setBackColor(14215660);
        b->setForeColor(0);
        b->setCaption(caption);
        b->setGeometry(px(left), px(top), px(1695), px(height));
    };
    crea(cmdNuovo, "cmdNuovo", QStringLiteral("&nuovo"), 60, 1845);
    crea(cmdOK, "cmdOK", QStringLiteral("&conferma"), 1950, 705);
    crea(cmdElimina, "cmdElimina", QStringLiteral("eli&mina"), 2700, 705);
    crea(cmdFine, "cmdFine", QStringLiteral("&esci"), 3450, 585);
    connect(cmdFine, &bn::stMultiButton::Click, this, &EditorCampi::cmdFine_Click);
}

db::Connection& EditorCampi::connessione() const {
    db::Connection* c = editorSettings().EditorConnection;
    if (!c)
        throw RuntimeError(db::adoerr::ObjectClosed, QStringLiteral("Oggetto chiuso."));
    return *c;
}

QString EditorCampi::nomeTipo(Tipo tipo) {
    switch (tipo) {
    case Tipo::Text: return QStringLiteral("Text");
    case Tipo::NumericText: return QStringLiteral("NumericText");
    case Tipo::CurrencyText: return QStringLiteral("CurrencyText");
    case Tipo::DateText: return QStringLiteral("DateText");
    case Tipo::Check: return QStringLiteral("Check");
    case Tipo::Combo: return QStringLiteral("Combo");
    }
    return QString();
}

QLineEdit* EditorCampi::casella(const QString& tipo, int indice) const {
    const QList<QLineEdit*>* a = tipo == QLatin1String("Text")           ? &Text
                                 : tipo == QLatin1String("NumericText")  ? &NumericText
                                 : tipo == QLatin1String("CurrencyText") ? &CurrencyText
                                 : tipo == QLatin1String("DateText")     ? &DateText
                                                                         : nullptr;
    if (!a || indice < 0 || indice >= a->size())
        return nullptr;
    return a->at(indice);
}

QWidget* EditorCampi::widgetDi(Tipo tipo, int indice) const {
    switch (tipo) {
    case Tipo::Check: return Check.value(indice);
    case Tipo::Combo: return Combo.value(indice);
    default: return casella(nomeTipo(tipo), indice);
    }
}

ScreenField* EditorCampi::campoDi(const QString& key) const { return screenFields().find(key); }

bool EditorCampi::trovaControllo(const QString& colonna, Tipo& tipo, int& indice) const {
    for (const Controllo& c : m_controlli)
        if (c.key.compare(colonna, Qt::CaseInsensitive) == 0) {
            tipo = c.tipo;
            indice = c.indice;
            return true;
        }
    return false;
}

EditorCampi::Tipo EditorCampi::tipoCasella(const QLineEdit& box) {
    const QString nome = box.objectName().section(QLatin1Char('_'), 0, 0);
    return nome == QLatin1String("NumericText")    ? Tipo::NumericText
           : nome == QLatin1String("CurrencyText") ? Tipo::CurrencyText
           : nome == QLatin1String("DateText")     ? Tipo::DateText
                                                   : Tipo::Text;
}

QLineEdit* EditorCampi::nuovaCasella(QList<QLineEdit*>& array, const QString& nome) {
    auto* e = new QLineEdit(this);
    const int indice = static_cast<int>(array.size());
    e->setObjectName(nome + QLatin1Char('_') + QString::number(indice));
    e->setProperty("Index", indice);
    e->hide();
    array << e;
    e->installEventFilter(this);
    onFieldExit(e, [this, e, indice] {
        if (!m_inUscita) LostFocus(tipoCasella(*e), indice);
    });
    connect(e, &QLineEdit::textChanged, this, [this, e](const QString& t) {
        // The field's value follows what its box shows, so a save never
        // writes an older value over what the user sees.
        if (ScreenField* f = campoDi(e->property("Tag").toString()))
            f->Value = t;
        Modifica();
    });
    return e;
}

int EditorCampi::creaCampi(int listLeft, int listTop, int listWidth, int listHeight, bool seguiAbilitato) {
    const EditorSettings& s = editorSettings();
    const QFontMetrics fm(font());
    auto larghezza = [&](const QString& t) { return twips(fm.horizontalAdvance(t)); };
    QFont piccolo = font();
    piccolo.setPointSizeF(8.25);
    for (QWidget* w : std::initializer_list<QWidget*>{Text.at(0), NumericText.at(0), CurrencyText.at(0), DateText.at(0),
                                                      Check.at(0), Combo.at(0), Label.at(0), lbDesc.at(0)})
        w->setFont(piccolo);
    const int altezzaLabel = twips(Label.at(0)->sizeHint().height());
    int x = listWidth;
    int y = listTop + listHeight - 500 + 50;
    int conteggioDesc = 1;
    for (ScreenField* f : screenFields().items()) {
        if (!f->Visible)
            continue;
        if (f->ConnectType == ctCombo && !f->ConnectKeyFieldName.isEmpty() && !f->ConnectTable.isEmpty() &&
            !f->ConnectDescriptionFieldName.isEmpty()) {
            QSqlQuery q(connessione().database());
            connessione().run(q, QStringLiteral("SELECT ") + f->ConnectKeyFieldName + QLatin1Char(',') +
                                     f->ConnectDescriptionFieldName + QStringLiteral(" FROM ") + f->ConnectTable +
                                     QStringLiteral(" WHERE 1=0"), {});
            f->FieldType = tipocampo::Combo;
        }
        if (f->SameRow) {
            x += 120;
        } else {
            x = listLeft;
            y += 500;
        }
        if (f->FieldType == tipocampo::SiNo) {
            auto* c = new QCheckBox(f->Description, this);
            c->setFont(piccolo);
            const int n = static_cast<int>(Check.size());
            c->setObjectName(QStringLiteral("Check_") + QString::number(n));
            c->setProperty("Tag", f->Key);
            const int w = larghezza(f->Description) + 400;
            c->setGeometry(px(x), px(y + altezzaLabel), px(w), qMax(px(195), c->sizeHint().height()));
            c->setChecked(Val(testo(f->DefaultVal)) != 0);
            c->hide();
            Check << c;
            f->ScreenIndex = static_cast<int16_t>(n);
            connect(c, &QCheckBox::toggled, this, [this, n] { Check_Click(n); });
            m_controlli.push_back({Tipo::Check, n, f->Key, QString()});
            x += w;
        } else {
            auto* l = new QLabel(f->Description, this);
            l->setFont(piccolo);
            const int m = static_cast<int>(Label.size());
            l->setObjectName(QStringLiteral("Label_") + QString::number(m));
            l->adjustSize();
            l->move(px(x), px(y));
            l->hide();
            Label << l;
            const int labelW = twips(l->width());
            const int top = y + twips(l->height());
            int w = 0;
            QWidget* ctl = nullptr;
            int n = 0;
            Tipo tipo = Tipo::Text;
            if (f->FieldType == tipocampo::Combo) {
                tipo = Tipo::Combo;
                auto* cb = new QComboBox(this);
                cb->setFont(piccolo);
                n = static_cast<int>(Combo.size());
                cb->setObjectName(QStringLiteral("Combo_") + QString::number(n));
                auto* keys = new QComboBox(this);
                keys->setObjectName(QStringLiteral("ComboKeys_") + QString::number(n));
                keys->hide();
                Combo << cb;
                ComboKeys << keys;
                w = qMax(labelW, 1600);
                QSqlQuery q(connessione().database());
                connessione().run(q, QStringLiteral("SELECT ") + f->ConnectKeyFieldName + QLatin1Char(',') +
                                         f->ConnectDescriptionFieldName + QStringLiteral(" FROM ") +
                                         f->ConnectTable, {});
                while (q.next()) {
                    if (q.value(0).isNull() || q.value(1).isNull())
                        throw RuntimeError(94, QStringLiteral("Utilizzo non valido di Null"));
                    cb->addItem(q.value(1).toString());
                    keys->addItem(q.value(0).toString());
                }
                cb->setCurrentIndex(-1);
                cb->installEventFilter(this);
                connect(cb, &QComboBox::currentIndexChanged, this, [this, n] { Combo_Click(n); });
                ctl = cb;
                ctl->setGeometry(px(x), px(top), px(w), px(315));
            } else {
                QList<QLineEdit*>* array = &Text;
                QString iniziale = testo(f->DefaultVal);
                if (f->FieldType == tipocampo::Numero) {
                    tipo = Tipo::NumericText;
                    array = &NumericText;
                    w = larghezza(QString(f->FieldSize, QLatin1Char('0'))) + 100;
                } else if (f->FieldType == tipocampo::Valuta) {
                    tipo = Tipo::CurrencyText;
                    array = &CurrencyText;
                    w = larghezza(QString(f->FieldSize, QLatin1Char('0'))) + 40;
                    iniziale = Format(Currency::fromDouble(Val(testo(f->DefaultVal))), s.CurrencyFormat);
                } else if (f->FieldType == tipocampo::Data) {
                    tipo = Tipo::DateText;
                    array = &DateText;
                    w = larghezza(QString(f->FieldSize, QLatin1Char('0'))) + 40;
                    iniziale = Format(comeData(f->DefaultVal), s.DateFormat);
                } else {
                    w = larghezzaCasellaTesto(f->FieldSize, listWidth, larghezza);
                }
                QLineEdit* e = nuovaCasella(*array, nomeTipo(tipo));
                n = e->property("Index").toInt();
                e->setFont(piccolo);
                if (f->FieldSize > 0)
                    e->setMaxLength(qMin(f->FieldSize, 32767));
                e->setText(iniziale);
                e->setGeometry(px(x), px(top), px(w), px(285));
                ctl = e;
            }
            ctl->setProperty("Tag", f->Key);
            if (seguiAbilitato)
                ctl->setEnabled(f->Enabled);
            f->ScreenIndex = static_cast<int16_t>(n);
            m_controlli.push_back({tipo, n, f->Key, QString()});
            x += qMax(labelW, w);
            if (tipo != Tipo::Check && tipo != Tipo::Combo && f->Key.compare(s.KeyFieldName, Qt::CaseInsensitive) == 0) {
                m_keyControlName = nomeTipo(tipo);
                m_keyControlIndex = n;
            }
        }
        if (!f->ConnectTable.isEmpty() && f->ConnectType == ctList && f->ShowSeparatedDescription) {
            const int k = conteggioDesc + 1;
            ++conteggioDesc;
            auto* d = new QLabel(this);
            d->setFont(piccolo);
            d->setObjectName(QStringLiteral("lbDesc_") + QString::number(k));
            d->setFrameShape(QFrame::Box);
            d->setAutoFillBackground(true);
            QPalette p = d->palette();
            p.setColor(QPalette::Window, palette().color(QPalette::HighlightedText));
            d->setPalette(p);
            while (lbDesc.size() < k)
                lbDesc << nullptr;
            lbDesc << d;
            f->DescriptionFieldIndex = static_cast<int16_t>(k);
            const int left = x + 120;
            const int w = larghezza(QString(30, QLatin1Char('A')));
            d->setGeometry(px(left), px(y + altezzaLabel), px(w), px(285));
            d->hide();
            x = left + w;
        }
    }
    return y;
}

void EditorCampi::adattaAltezza(int rowTop) {
    const int altezza = twips(height());
    if (rowTop + 500 + 500 > altezza) {
        const int nuova = rowTop + 1000;
        setFixedHeight(px(nuova));
        cmdFine->move(cmdFine->x(), px(nuova - 500) - cmdFine->height());
    }
}

void EditorCampi::Modifica() {
    m_recordChanged = true;
    if (cmdOK)
        cmdOK->setEnabled(true);
}

void EditorCampi::NascondiCampi() {
    for (QWidget* w : Text) w->hide();
    for (QWidget* w : NumericText) w->hide();
    for (QWidget* w : CurrencyText) w->hide();
    for (QWidget* w : DateText) w->hide();
    for (QWidget* w : Combo) w->hide();
    for (QWidget* w : Check) w->hide();
    for (QWidget* w : Label) w->hide();
    for (QWidget* w : lbDesc)
        if (w)
            w->hide();
}

void EditorCampi::controllaLimiti(ScreenField& f, QLineEdit* box, Tipo tipo) {
    const QString minimo = testo(f.MinVal);
    const QString massimo = testo(f.MaxVal);
    const EditorSettings& s = editorSettings();
    auto confronta = [&](const QString& limite) -> int {
        if (tipo == Tipo::DateText) {
            const QDateTime a = CDate(box->text()), b = CDate(limite);
            return a < b ? -1 : (a > b ? 1 : 0);
        }
        const Currency a = CurVal(box->text(), s.CurrencyFormat), b = CurVal(limite, s.CurrencyFormat);
        return a < b ? -1 : (a > b ? 1 : 0);
    };
    if (inVigore(f.MinVal) && confronta(minimo) < 0) {
        messaggio(QStringLiteral("Il valore immesso è inferiore al minimo consentito ('") + minimo + QStringLiteral("')"));
        box->setFocus();
    }
    if (inVigore(f.MaxVal) && confronta(massimo) > 0) {
        messaggio(QStringLiteral("Il valore immesso è superiore al massimo consentito ('") + massimo +
                  QStringLiteral("')"));
        box->setFocus();
    }
}

void EditorCampi::cercaDescrizione(ScreenField& f, QLineEdit* box, bool numerico) {
    QLabel* etichetta = lbDesc.value(f.DescriptionFieldIndex);
    if (f.ConnectTable.isEmpty() || f.ConnectKeyFieldName.isEmpty() || f.ConnectDescriptionFieldName.isEmpty() ||
        box->text().isEmpty()) {
        if (etichetta)
            etichetta->clear();
        return;
    }
    try {
        const QVariant chiave = numerico ? valoreNumerico(CurVal(box->text(), editorSettings().CurrencyFormat))
                                         : QVariant(box->text());
        QSqlQuery q(connessione().database());
        connessione().run(q, QStringLiteral("SELECT ") + f.ConnectDescriptionFieldName + QStringLiteral(" FROM ") +
                                 f.ConnectTable + QStringLiteral(" WHERE ") + f.ConnectKeyFieldName +
                                 QStringLiteral("=?"), {chiave});
        if (q.next()) {
            if (etichetta)
                etichetta->setText(testo(q.value(0)));
        } else {
            QApplication::beep();
            if (etichetta)
                etichetta->clear();
            box->setFocus();
        }
    } catch (const RuntimeError& e) {
        messaggio(QStringLiteral("Errore: ") + QString::number(e.number()) + QStringLiteral(" - ") + e.description());
    }
}

void EditorCampi::LostFocus(Tipo tipo, int indice) {
    if (indice <= 0)
        return;
    QLineEdit* box = casella(nomeTipo(tipo), indice);
    if (!box)
        return;
    ScreenField* f = campoDi(box->property("Tag").toString());
    if (!f)
        return;
    const EditorSettings& s = editorSettings();
    m_inUscita = true;
    try {
        if (tipo == Tipo::Text) {
            box->setText(box->text().trimmed());
            const QString t = box->text();
            if (inVigore(f->MinVal) && t < testo(f->MinVal)) {
                messaggio(QStringLiteral("Il valore immesso è inferiore al minimo consentito ('") + testo(f->MinVal) +
                          QStringLiteral("')"));
                box->selectAll();
                box->setFocus();
            }
            if (inVigore(f->MaxVal) && t > testo(f->MaxVal)) {
                messaggio(QStringLiteral("Il valore immesso supera il massimo consentito ('") + testo(f->MaxVal) +
                          QStringLiteral("')"));
                box->selectAll();
                box->setFocus();
            }
            if (f->ShowSeparatedDescription)
                cercaDescrizione(*f, box, false);
        } else if (box->text().trimmed().isEmpty() && f->Nullable) {
            box->clear();
            if (tipo == Tipo::NumericText && f->ShowSeparatedDescription)
                cercaDescrizione(*f, box, true);
        } else {
            if (tipo == Tipo::DateText && !IsDate(box->text())) {
                messaggio(QStringLiteral("Il campo immesso non è una data valida"));
                box->setFocus();
                m_inUscita = false;
                return;
            }
            if (tipo == Tipo::NumericText) {
                if (!m_caricando)
                    box->setText(CStr(CurVal(box->text(), s.CurrencyFormat)));
            } else if (tipo == Tipo::CurrencyText) {
                box->setText(Format(CurVal(box->text(), s.CurrencyFormat), s.CurrencyFormat));
            } else {
                box->setText(Format(CDate(box->text()), s.DateFormat));
            }
            controllaLimiti(*f, box, tipo);
            if (tipo == Tipo::NumericText && f->ShowSeparatedDescription)
                cercaDescrizione(*f, box, true);
        }
        f->Value = box->text();
    } catch (const RuntimeError& e) {
        messaggio(QStringLiteral("Errore: ") + QString::number(e.number()) + QStringLiteral(" - ") + e.description());
    }
    m_inUscita = false;
}

void EditorCampi::DblClick(Tipo tipo, int indice) {
    if (indice <= 0 || (tipo != Tipo::Text && tipo != Tipo::NumericText))
        return;
    QLineEdit* box = casella(nomeTipo(tipo), indice);
    ScreenField* f = box ? campoDi(box->property("Tag").toString()) : nullptr;
    if (!f || f->ConnectType != ctList)
        return;
    bnvListSelect lista;
    lista.ConnectionString = editorSettings().ConnectionString;
    lista.TableName = f->ConnectTable;
    lista.KeyFieldName = f->ConnectKeyFieldName;
    lista.DescriptionFieldName = f->ConnectDescriptionFieldName;
    const QVariant scelto = lista.ShowList();
    if (scelto.isNull())
        return;
    box->setText(scelto.toString());
    LostFocus(tipo, indice);
}

void EditorCampi::Check_Click(int indice) {
    Modifica();
    QCheckBox* c = Check.value(indice);
    if (ScreenField* f = c ? campoDi(c->property("Tag").toString()) : nullptr)
        f->Value = c->isChecked();
}

void EditorCampi::Combo_Click(int indice) {
    Modifica();
    QComboBox* c = Combo.value(indice);
    ScreenField* f = c ? campoDi(c->property("Tag").toString()) : nullptr;
    if (!f)
        return;
    const int pos = c->currentIndex();
    f->Value = pos < 0 ? QVariant() : QVariant(ComboKeys.at(indice)->itemText(pos));
}

void EditorCampi::cmdFine_Click() { reject(); }

bool EditorCampi::Form_Unload() {
    if (m_recordChanged) {
        if (messaggio(QStringLiteral("Ci sono modifiche non salvate che uscendo andranno perse. Confermi uscita?"),
                      mb::YesNo, editorSettings().DialogTitle) == mb::No)
            return false;
        m_recordChanged = false;
    }
    chiudiConnessioneLibreria();
    m_scaricato = true;
    return true;
}

void EditorCampi::reject() {
    if (!m_scaricato && !Form_Unload())
        return;
    QDialog::reject();
}

bool EditorCampi::eventFilter(QObject* obj, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(obj);
    if (box) {
        const int indice = box->property("Index").toInt();
        const Tipo tipo = tipoCasella(*box);
        switch (event->type()) {
        case QEvent::FocusIn:
            box->selectAll();
            break;
        case QEvent::MouseButtonDblClick:
            DblClick(tipo, indice);
            return true;
        case QEvent::KeyPress:
            if (tipo == Tipo::NumericText) {
                auto* k = static_cast<QKeyEvent*>(event);
                const QString t = k->text();
                // Only typed characters are filtered: moving keys are no typing.
                const bool passa = k->key() == Qt::Key_Backspace || t.isEmpty() || k->key() == Qt::Key_Tab ||
                                   k->key() == Qt::Key_Backtab ||
                                   (t.size() == 1 && ((t.at(0) >= QLatin1Char('0') && t.at(0) <= QLatin1Char('9')) ||
                                                      t == QLatin1String(",") || t == QLatin1String(".") ||
                                                      t == QLatin1String("-")));
                if (!passa)
                    return true;
            }
            break;
        default:
            break;
        }
    } else if (auto* cb = qobject_cast<QComboBox*>(obj); cb && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            cb->setCurrentIndex(-1);
            return true;
        }
    }
    return QDialog::eventFilter(obj, event);
}

QString EditorCampi::statoControllo(const Controllo& c) const {
    switch (c.tipo) {
    case Tipo::Check: return Check.at(c.indice)->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    case Tipo::Combo: {
        const int pos = Combo.at(c.indice)->currentIndex();
        return pos < 0 ? QString() : ComboKeys.at(c.indice)->itemText(pos);
    }
    default: return casella(nomeTipo(c.tipo), c.indice)->text();
    }
}

QVariant EditorCampi::valoreColonna(const Controllo& c) const {
    const EditorSettings& s = editorSettings();
    const ScreenField* f = campoDi(c.key);
    const bool nullable = f && f->Nullable;
    switch (c.tipo) {
    case Tipo::Check: return Check.at(c.indice)->isChecked();
    case Tipo::Combo: {
        const int pos = Combo.at(c.indice)->currentIndex();
        return pos < 0 ? QVariant() : QVariant(ComboKeys.at(c.indice)->itemText(pos));
    }
    default: break;
    }
    QLineEdit* box = casella(nomeTipo(c.tipo), c.indice);
    const QString t = box->text();
    // A date box the host disabled takes the time of the save; the two-key
    // window's first-key box is disabled too but keeps its key.
    if (c.tipo == Tipo::DateText && !box->isEnabled() && !box->property("PrimaChiave").toBool())
        return Clock::now();
    if (nullable && t.isEmpty())
        return QVariant();
    switch (c.tipo) {
    case Tipo::NumericText: return valoreNumerico(CurVal(t, s.CurrencyFormat));
    case Tipo::CurrencyText: return QVariant::fromValue(CurVal(t, s.CurrencyFormat));
    case Tipo::DateText: return CDate(t);
    default: return t;
    }
}

void EditorCampi::mostraDaValore(const Controllo& c) {
    ScreenField* f = campoDi(c.key);
    if (!f || c.tipo == Tipo::Combo)
        return;
    const EditorSettings& s = editorSettings();
    if (c.tipo == Tipo::Check) {
        const bool v = f->Value.toBool();
        if (Check.at(c.indice)->isChecked() != v)
            Check.at(c.indice)->setChecked(v);
        return;
    }
    QLineEdit* box = casella(nomeTipo(c.tipo), c.indice);
    const QString valore = testo(f->Value);
    // Only a value the host changed is shown again: the box already shows
    // what the user typed.
    if (valore == box->text() || (f->Nullable && box->text().isEmpty() && valore.isEmpty()))
        return;
    switch (c.tipo) {
    case Tipo::NumericText: box->setText(CStr(CurVal(valore, s.CurrencyFormat))); break;
    case Tipo::CurrencyText: box->setText(Format(CurVal(valore, s.CurrencyFormat), s.CurrencyFormat)); break;
    case Tipo::DateText: box->setText(Format(comeData(f->Value), s.DateFormat)); break;
    default: box->setText(valore); break;
    }
}

void EditorCampi::mostraRecord(const std::function<QVariant(const QString&)>& colonna) {
    const EditorSettings& s = editorSettings();
    m_originali.clear();
    m_caricando = true;
    for (QLabel* l : Label.mid(1)) l->show();
    for (QLabel* l : lbDesc.mid(1))
        if (l)
            l->show();
    for (Controllo& c : m_controlli) {
        const QVariant v = colonna(c.key);
        m_originali.insert(c.key.toLower(), v);
        QWidget* w = widgetDi(c.tipo, c.indice);
        const QString nome = nomeTipo(c.tipo);
        if (auto* box = qobject_cast<QLineEdit*>(w)) {
            const bool chiave = (nome == m_keyControlName && c.indice == m_keyControlIndex) ||
                                (nome == m_firstKeyControlName && c.indice == m_firstKeyControlIndex);
            box->setReadOnly(chiave);
            switch (c.tipo) {
            case Tipo::NumericText: box->setText(numeroComeTesto(v)); break;
            case Tipo::CurrencyText:
                box->setText(v.isNull() ? QString() : Format(Currency::fromVariant(v), s.CurrencyFormat));
                break;
            case Tipo::DateText: box->setText(v.isNull() ? QString() : Format(comeData(v), s.DateFormat)); break;
            default: box->setText(testo(v)); break;
            }
            box->show();
            if (c.tipo == Tipo::Text || c.tipo == Tipo::NumericText)
                LostFocus(c.tipo, c.indice);
            else if (ScreenField* f = campoDi(c.key))
                f->Value = box->text();
        } else if (c.tipo == Tipo::Check) {
            const QVariant e = EvitaNull(v);
            Check.at(c.indice)->setChecked(e.metaType().id() == QMetaType::QString ? Val(e.toString()) != 0 : e.toBool());
            Check.at(c.indice)->show();
            if (ScreenField* f = campoDi(c.key))
                f->Value = Check.at(c.indice)->isChecked();
        } else if (c.tipo == Tipo::Combo) {
            const QString cerca = numeroComeTesto(EvitaNull(v)).replace(QLatin1Char(','), QLatin1Char('.'));
            QComboBox* keys = ComboKeys.at(c.indice);
            int trovato = -1;
            for (int i = 0; i < keys->count(); ++i)
                if (keys->itemText(i) == testo(v) || keys->itemText(i) == cerca) {
                    trovato = i;
                    break;
                }
            Combo.at(c.indice)->setCurrentIndex(trovato);
            Combo.at(c.indice)->show();
            if (ScreenField* f = campoDi(c.key))
                f->Value = trovato < 0 ? QVariant() : QVariant(keys->itemText(trovato));
        }
    }
    // The hidden fields hold the record's values, for the host's events.
    for (ScreenField* f : screenFields().items())
        if (!f->Visible) {
            f->Value = colonna(f->Key);
            m_originali.insert(f->Key.toLower(), f->Value);
        }
    for (Controllo& c : m_controlli)
        c.caricato = statoControllo(c);
    m_caricando = false;
}

namespace {

// Which field a refusal is about, by the caption the window shows for it.
QString nomeCampo(const ScreenField& f) {
    const QString nome = f.Description.trimmed().isEmpty() ? f.Key : f.Description.trimmed();
    return QStringLiteral(" nel campo \"") + nome + QLatin1Char('"');
}

} // namespace

bool EditorCampi::controllaObbligatori() {
    for (const Controllo& c : m_controlli) {
        const ScreenField* f = campoDi(c.key);
        if (!f)
            continue;
        if (c.tipo == Tipo::Combo) {
            if (f->CannotBeEmpty && Combo.at(c.indice)->currentIndex() < 0) {
                messaggio(QStringLiteral("E' necessario selezionare un dato valido") + nomeCampo(*f));
                Combo.at(c.indice)->setFocus();
                return false;
            }
        } else if (c.tipo != Tipo::Check) {
            QLineEdit* box = casella(nomeTipo(c.tipo), c.indice);
            if (f->CannotBeEmpty && !f->Nullable && box->text().isEmpty()) {
                messaggio(QStringLiteral("E' necessario immettere un dato valido") + nomeCampo(*f));
                box->setFocus();
                return false;
            }
        }
    }
    return true;
}

void EditorCampi::scriviCampi(db::Recordset& rs, bool nuovo) {
    // A column another workstation changed since the record was shown is
    // reported, not written over.
    auto controllaOriginale = [&](const QString& col) {
        if (nuovo || !m_originali.contains(col.toLower()))
            return;
        const QVariant ora = rs.value(col), prima = m_originali.value(col.toLower());
        if (ora.isNull() != prima.isNull() || EvitaNull(ora).toString() != EvitaNull(prima).toString())
            throw db::DbError(db::adoerr::RecordChanged, QStringLiteral("Un altro utente ha modificato i dati del record."),
                              db::sqlstate::ChangedByOther);
    };
    for (const Controllo& c : m_controlli) {
        if (rs.fieldIndex(c.key) < 0)
            continue;
        const bool dataDisabilitata = c.tipo == Tipo::DateText && !DateText.at(c.indice)->isEnabled() &&
                                      !DateText.at(c.indice)->property("PrimaChiave").toBool();
        if (!nuovo && !dataDisabilitata && statoControllo(c) == c.caricato)
            continue;
        controllaOriginale(c.key);
        rs.setValue(c.key, valoreColonna(c));
    }
    for (ScreenField* f : screenFields().items()) {
        if (f->Visible || rs.fieldIndex(f->Key) < 0)
            continue;
        if (f->FieldType != tipocampo::Numero && f->FieldType != tipocampo::Testo && f->FieldType != tipocampo::SiNo &&
            f->FieldType != tipocampo::Valuta && f->FieldType != tipocampo::Data)
            continue;
        if (!nuovo) {
            const QVariant prima = m_originali.value(f->Key.toLower());
            if (f->Value.isNull() == prima.isNull() && EvitaNull(f->Value).toString() == EvitaNull(prima).toString())
                continue;
            controllaOriginale(f->Key);
        }
        rs.setValue(f->Key, f->Value);
    }
}

bool EditorCampi::passo(Operazione op, const std::function<void()>& step) {
    for (;;) {
        bool riprova = false;
        try {
            step();
            return true;
        } catch (const RuntimeError& e) {
            mostraErrore(op, e.number(), e.description(), riprova);
        } catch (const std::exception& e) {
            mostraErrore(op, 0, QString::fromLocal8Bit(e.what()), riprova);
        }
        if (!riprova)
            return false;
    }
}

void EditorCampi::mostraErrore(Operazione op, int32_t numero, const QString& descrizione, bool& riprova) {
    db::Connection* conn = editorSettings().EditorConnection;
    const db::ProviderError* ultimo = conn && !conn->errors().isEmpty() ? &conn->errors().last() : nullptr;
    const MessaggioErrore m =
        messaggioErrore(op, numero, descrizione, ultimo, conn ? conn->provider() : QString());
    const int risposta = messaggio(m.testo, m.pulsanti);
    riprova = m.riprova && risposta == mb::Retry;
    if (!riprova && m.pulisciErrori && conn)
        conn->clearErrors();
}

bool EditorCampi::caricaFinestra(const std::function<void()>& costruisci) {
    bool ok = true;
    {
        Clessidra clessidra;
        setWindowTitle(editorSettings().DialogTitle);
        try {
            costruisci();
        } catch (const RuntimeError& e) {
            ok = false;
            segnalaErrore(e);
        }
    }
    if (!ok) {
        m_caricamentoFallito = true;
        hide();
    }
    return ok;
}

void EditorCampi::verificaControlloChiave() const {
    if (m_keyControlName.isEmpty() || m_keyControlIndex == 0)
        throw RuntimeError(10010, QStringLiteral("Non è stato trovato il campo chiave definito tra i campi "
                                                 "caricati"));
}

QVariant EditorCampi::valoreControlloChiave() const {
    for (const Controllo& c : m_controlli)
        if (nomeTipo(c.tipo) == m_keyControlName && c.indice == m_keyControlIndex)
            return c.tipo == Tipo::Text ? QVariant(casella(m_keyControlName, c.indice)->text()) : valoreColonna(c);
    return QVariant();
}

bool EditorCampi::confermaPerdita() const {
    return !RecordChanged() ||
           messaggio(QStringLiteral("Ci sono modifiche non salvate che andranno perse. Confermi?"), mb::YesNo,
                     editorSettings().DialogTitle) != mb::No;
}

void EditorCampi::mostraEtichette() {
    for (QLabel* l : Label.mid(1)) l->show();
    for (QLabel* l : lbDesc.mid(1))
        if (l)
            l->show();
}

void EditorCampi::apriPerNuovo(Controllo& c, ScreenField& f) {
    QWidget* w = widgetDi(c.tipo, c.indice);
    w->show();
    if (auto* box = qobject_cast<QLineEdit*>(w)) {
        box->setReadOnly(false);
        f.Value = box->text();
    } else if (c.tipo == Tipo::Check) {
        f.Value = Check.at(c.indice)->isChecked();
    } else {
        f.Value = QVariant();
    }
    c.caricato.clear();
}

void EditorCampi::prontoPerModifica(bool eliminabile) {
    setRecordChanged(false);
    cmdOK->setEnabled(false);
    cmdElimina->setEnabled(eliminabile);
}

bool EditorCampi::leggiRiga(const QString& dove, const QVariantList& chiavi) {
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM ") + editorSettings().TableName + QStringLiteral(" WHERE ") + dove,
            connessione(), db::cursortype::Static, db::locktype::ReadOnly, chiavi);
    if (rs.eof())
        return false;
    mostraRecord([&rs](const QString& col) { return rs.fieldIndex(col) < 0 ? QVariant() : rs.value(col); });
    rs.close();
    return true;
}

void EditorCampi::scriviRiga(bool nuovo, const QString& dove, const std::function<QVariantList()>& chiavi,
                             const std::function<void(db::Recordset&)>& completa) {
    const EditorSettings& s = editorSettings();
    db::Connection& conn = connessione();
    db::Transaction tx(conn);
    db::Recordset rs;
    if (nuovo) {
        // A new row goes in through a selection that reads none.
        rs.open(QStringLiteral("SELECT * FROM ") + s.TableName + QStringLiteral(" WHERE 1=0"), conn,
                db::cursortype::Keyset, db::locktype::Optimistic);
        rs.addNew();
    } else {
        rs.open(QStringLiteral("SELECT * FROM ") + s.TableName + QStringLiteral(" WHERE ") + dove, conn,
                db::cursortype::Keyset, db::locktype::Optimistic, chiavi());
        if (rs.eof())
            throw db::DbError(db::adoerr::NoCurrentRecord, QStringLiteral("Nessun record corrente."));
    }
    scriviCampi(rs, nuovo);
    if (completa)
        completa(rs);
    rs.update();
    rs.close();
    tx.commit();
}

void EditorCampi::salva(Operazione op, const QString& bloccoFallito, const std::vector<std::function<void()>>& passi,
                        const std::function<void()>& fatto) {
    if (!controllaObbligatori())
        return;
    bool cancel = false;
    emit BeforeUpdate(cancel);
    if (cancel)
        return;
    Clessidra clessidra;
    bool ok = passo(op, [&] {
        for (const Controllo& c : m_controlli)
            mostraDaValore(c);
    });
    if (ok) {
        bool rifiuto = false;
        emit StartLock(editorSettings().TableName, rifiuto);
        if (rifiuto) {
            bool riprova = false;
            mostraErrore(op, 10100, bloccoFallito, riprova);
            ok = false;
        }
    }
    for (const auto& step : passi)
        ok = ok && passo(op, step);
    if (ok)
        fatto();
    emit EndLock(editorSettings().TableName);
}

void EditorCampi::elimina(const QString& dove, const std::function<QVariantList()>& chiavi,
                          const std::function<void()>& fatto) {
    const EditorSettings& s = editorSettings();
    if (messaggio(QStringLiteral("Si è certi di voler eliminare il record selezionato?"), mb::YesNo, windowTitle()) ==
        mb::No)
        return;
    Clessidra clessidra;
    bool cancel = false;
    emit StartLock(editorSettings().TableName, cancel);
    if (cancel) {
        bool riprova = false;
        mostraErrore(Operazione::Eliminazione, 10100,
                     QStringLiteral("Eliminazione impossibile: non è stato possibile bloccare la tabella"), riprova);
    } else {
        emit BeforeDelete(cancel);
        if (!cancel) {
            const bool ok = passo(Operazione::Eliminazione, [&] {
                db::Connection& conn = connessione();
                db::Transaction tx(conn);
                conn.execute(QStringLiteral("DELETE FROM ") + s.TableName + QStringLiteral(" WHERE ") + dove, chiavi());
                tx.commit();
            });
            if (ok)
                fatto();
        }
    }
    emit EndLock(editorSettings().TableName);
}

} // namespace bn::tabulix
