#pragma once

// The article picker answered as the operator answers it, for the windows
// that open it modally. Header only: its users link the articles area (the
// program's start-up library does).

#include "masterdata/articles/frmCercaArticoli.h"
#include "masterdata/articles/RicercaArticoli.h"
#include "widgets/stMultiButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace bn::test {

// Runs `passi` once `pronto` holds, looked at on every turn of the event
// loop (the modal windows' loops too); a condition never met is a failure.
inline void quando(std::function<bool()> pronto, std::function<void()> passi, const char* cosa) {
    auto* attesa = new QTimer(qApp);
    attesa->setInterval(0);
    auto giri = std::make_shared<int>(0);
    QObject::connect(attesa, &QTimer::timeout, attesa, [=] {
        const bool si = pronto();
        if (!si && ++*giri < 100000) return;
        attesa->stop();
        attesa->deleteLater();
        if (!si) {
            ADD_FAILURE() << cosa << " never came";
            return;
        }
        passi();
    });
    attesa->start();
}

// Runs `passi` on the modal window of type T as soon as it is up.
template <class T> void quandoAperta(std::function<void(T&)> passi) {
    auto aperta = [] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        return w && w->isVisible() ? w : nullptr;
    };
    quando([aperta] { return aperta() != nullptr; }, [aperta, passi] { passi(*aperta()); },
           T::staticMetaObject.className());
}

// The article picker, once a window has put it up.
inline void quandoSelettore(std::function<void(frmCercaArticoli&)> passi) {
    quandoAperta<frmCercaArticoli>(std::move(passi));
}

// Types `testo` as the search ("inizio descr."), refreshes the list and
// clicks the row of `codice`; false when the list has no such row.
inline bool cercaNelSelettore(frmCercaArticoli& p, const QString& testo, const QString& codice) {
    p.txDesc->clear();
    QTest::keyClicks(p.txDesc, testo);
    QTest::mouseClick(p.cmdAggiorna, Qt::LeftButton);
    for (int r = 0; r < p.risultati().rowCount(); ++r) {
        if (p.risultati().codice(r) != codice) continue;
        QTest::mouseClick(p.LV->viewport(), Qt::LeftButton, {}, p.LV->visualRect(p.risultati().index(r, 0)).center());
        return true;
    }
    ADD_FAILURE() << "the picker did not list " << codice.toStdString() << " for " << testo.toStdString();
    return false;
}

// The same, then "seleziona"; "annulla" when the article is not listed, so
// that the picker never stays up.
inline void scegliNelSelettore(frmCercaArticoli& p, const QString& testo, const QString& codice) {
    const bool trovato = cercaNelSelettore(p, testo, codice);
    QTest::mouseClick(trovato ? p.cmdSeleziona : p.cmdAnnulla, Qt::LeftButton);
}

} // namespace bn::test
