#pragma once

#include <QtGlobal>

#include <functional>
#include <utility>

namespace bn {

// How a long piece of work tells how far it has gone and hears that the
// owner wants it stopped: called now and then with what is done and what
// there is in all (0 while that is not known); false asks the work to stop
// where it stands, leaving what it had before it started. An empty one is
// never called.
using Avanzamento = std::function<bool(qint64 fatti, qint64 totale)>;

// A loop's steps, handed on to an Avanzamento only every `ogni` steps, so
// that a loop over a million rows can count every row.
class PassiAvanzamento {
public:
    explicit PassiAvanzamento(Avanzamento av, qint64 totale = 0, qint64 ogni = 2048)
        : m_av(std::move(av)), m_totale(totale), m_ogni(ogni > 0 ? ogni : 1) {}

    // One more step; false once the owner asked to stop.
    bool passo() {
        ++m_fatti;
        if (m_fermato) return false;
        if (!m_av || m_fatti % m_ogni != 0) return true;
        return chiedi();
    }
    // Asks at once (before and after a step that takes long by itself).
    bool chiedi() {
        if (!m_fermato && m_av && !m_av(m_fatti, m_totale)) m_fermato = true;
        return !m_fermato;
    }
    bool fermato() const { return m_fermato; }
    qint64 fatti() const { return m_fatti; }
    void setTotale(qint64 totale) { m_totale = totale; }

private:
    Avanzamento m_av;
    qint64 m_totale = 0;
    qint64 m_ogni = 1;
    qint64 m_fatti = 0;
    bool m_fermato = false;
};

} // namespace bn
