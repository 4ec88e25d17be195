// The maintenance programs' windows on the smallest screen: every caption
// whole in its control, measured with the control's own font, and the window
// inside 800x600. BN_SCREENSHOTS names a folder for a picture of each.
#include "tools/archivora/frmStoricizza.h"
#include "tools/compattore/Compattazione.h"
#include "tools/compattore/frmCompact.h"
#include "tools/lockclear/frmSblocca.h"

#include "widgets/stMultiButton.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace bn {
namespace {

// What a control needs beyond its text's own width.
int margineTesto(const QWidget& w) {
    const QStyle* s = w.style();
    if (auto* c = qobject_cast<const QCheckBox*>(&w))
        return s->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, c) +
               s->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, c);
    if (auto* b = qobject_cast<const QPushButton*>(&w)) return 2 * s->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
    if (auto* l = qobject_cast<const QLabel*>(&w)) return l->width() - l->contentsRect().width() + 2 * l->margin();
    return 0;
}

// The captions of the window that do not fit their control, as
// "name: caption".
QStringList tagliate(const QWidget& window) {
    QStringList out;
    const auto controlla = [&](const QWidget& w, const QString& testo, bool aCapo, int larghezza, int altezza) {
        if (testo.isEmpty() || !w.isVisibleTo(&window)) return;
        const QFontMetrics fm(w.font());
        const QRect serve = aCapo ? fm.boundingRect(QRect(0, 0, larghezza, 10000), Qt::TextWordWrap, testo)
                                  : QRect(0, 0, fm.horizontalAdvance(testo), fm.height());
        if (serve.width() > larghezza || serve.height() > altezza) out << w.objectName() + ": " + testo;
    };
    for (QWidget* w : window.findChildren<QWidget*>()) {
        const int m = margineTesto(*w);
        if (auto* l = qobject_cast<QLabel*>(w))
            controlla(*l, l->text(), l->wordWrap(), l->width() - m, l->contentsRect().height());
        else if (auto* c = qobject_cast<QCheckBox*>(w))
            controlla(*c, c->text(), false, c->width() - m, c->height());
        else if (auto* b = qobject_cast<QPushButton*>(w))
            controlla(*b, b->text(), false, b->width() - m, b->height());
        else if (auto* b = qobject_cast<stMultiButton*>(w))
            controlla(*b, b->Caption(), true, b->width() - 6, b->height());
        else if (auto* d = qobject_cast<QDateEdit*>(w)) {
            // The text area is what the style leaves beside the button.
            QStyleOptionSpinBox o;
            o.initFrom(d);
            o.frame = true;
            o.buttonSymbols = d->buttonSymbols();
            o.subControls = QStyle::SC_SpinBoxEditField;
            const QRect campo = d->style()->subControlRect(QStyle::CC_SpinBox, &o, QStyle::SC_SpinBoxEditField, d);
            controlla(*d, d->text(), false, campo.width() - 4, campo.height());
        }
    }
    return out;
}

TEST(FinestreManutenzione, EveryCaptionWholeOnTheSmallestScreen) {
    QTemporaryDir dir;
    compattore::Opzioni opzioni = compattore::opzioniDaComando("/BS", dir.path());
    opzioni.destBackup = "/srv/copie/"; // the folder shown, whatever the temporary one is
    struct Caso {
        const char* nome;
        std::function<std::unique_ptr<QWidget>()> crea;
    };
    const Caso casi[] = {
        {"archivora", [&] { return std::make_unique<archivora::frmStoricizza>(dir.path()); }},
        {"compattore",
         [&] { return std::make_unique<compattore::frmCompact>(opzioni, dir.filePath("Banconova.db"), dir.path()); }},
        {"lockclear", [] { return std::make_unique<lockclear::frmSblocca>(); }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const std::unique_ptr<QWidget> w = c.crea();
        w->show();
        EXPECT_EQ(tagliate(*w), QStringList());
        EXPECT_LE(w->frameGeometry().width(), 800);
        EXPECT_LE(w->frameGeometry().height(), 600);
        if (const QString dove = qEnvironmentVariable("BN_SCREENSHOTS"); !dove.isEmpty())
            w->grab().save(QDir(dove).filePath(QString::fromLatin1(c.nome) + ".png"));
    }
}

} // namespace
} // namespace bn
