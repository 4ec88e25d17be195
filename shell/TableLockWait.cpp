#include "shell/TableLockWait.h"

#include "db/Connection.h"
#include "core/LogFile.h"
#include "core/ProgramState.h"
#include "db/DbError.h"
#include "db/TableLocks.h"

#include <atomic>
#include <exception>

namespace bn {
namespace {
std::atomic<int64_t> g_righe{0};
std::atomic<int64_t> g_sgombero{0};
std::atomic<int64_t> g_morti{0};
} // namespace

TableLockWait::TableLockWait(db::Connection& conn, const QString& elenco) : m_conn(conn) {
    for (const QString& nome : elenco.split(QLatin1Char('|'))) {
        if (nome.isEmpty() || m_tabelle.contains(nome, Qt::CaseInsensitive)) continue;
        m_tabelle << nome;
    }
}

TableLockWait::~TableLockWait() {
    if (m_attesa.isValid()) g_righe += m_attesa.nsecsElapsed();
}

TableLockWait::Tempi TableLockWait::tempi() { return {g_righe.load(), g_sgombero.load(), g_morti.load()}; }

bool TableLockWait::tentativo() {
    m_errore.clear();
    bool preso = prova();
    // No holder to wait for: the failure is the answer.
    if (!preso && !m_errore.isEmpty()) {
        m_posto.lascia();
        return false;
    }
    if (!preso && !m_attesa.isValid()) m_attesa.start();
    // Waiting in turn: whoever takes the tables next gives way to this
    // computer, unless queued ahead of it. A wait left without a place (it
    // could not be made, or went while the user was asked about an error)
    // asks again at its next refused attempt, or the holder's next save
    // would go first for the rest of the wait.
    if (!preso && !m_posto.preso()) {
        try {
            m_posto.prendi(m_conn, m_tabelle);
        } catch (const std::exception&) {
            m_conn.clearErrors();
        }
    }
    // Looking for computers gone costs more than an attempt, and a wait
    // behind live ones would spend most of its time on it, attempting less
    // often than the computers it waits for: it is done at the first refusal
    // and then once a tenth of a second.
    if (!preso && (!m_controllo.isValid() || m_controllo.hasExpired(100))) {
        m_controllo.start();
        if (liberaAbbandonati()) {
            g_morti += m_attesa.nsecsElapsed();
            preso = prova();
        }
    }
    if (preso && m_attesa.isValid()) {
        g_righe += m_attesa.nsecsElapsed();
        m_attesa.invalidate();
    }
    if (preso) m_posto.lascia();
    return preso;
}

QStringList TableLockWait::detentori() {
    try {
        return db::DetentoriTabelle(m_conn, m_tabelle);
    } catch (const std::exception&) {
        m_conn.clearErrors();
        return {};
    }
}

bool TableLockWait::liberaAbbandonati() {
    std::vector<db::BlocchiAbbandonati> rimossi;
    QElapsedTimer tempo;
    tempo.start();
    try {
        rimossi = db::RimuoviBlocchiAbbandonati(m_conn, m_tabelle);
    } catch (const std::exception&) {
        m_conn.clearErrors(); // the wait goes on as before
        g_sgombero += tempo.nsecsElapsed();
        return false;
    }
    g_sgombero += tempo.nsecsElapsed();
    if (rimossi.empty()) return false;
    clsLogFile log;
    log.setFileName(gDataPath + QStringLiteral("Blocchi.log"));
    log.setActive(true);
    log.setSilent(true);
    log.setPrintTimeStamp(true);
    for (const db::BlocchiAbbandonati& b : rimossi)
        log.WriteLine(QStringLiteral("Postazione %1 senza connessioni al database: rimossi i suoi blocchi (%2)")
                          .arg(b.computer, b.tabelle.join(QStringLiteral(", "))),
                      false, false);
    return true;
}

bool TableLockWait::nonUnaAttesa(const std::exception& e) {
    // A record or a database another computer keeps busy is waited for (the
    // slow way asks about it); any other failure is no holder.
    const auto* errore = dynamic_cast<const RuntimeError*>(&e);
    if (!errore) return false;
    if (const auto* d = dynamic_cast<const db::DbError*>(errore); d && d->isLockConflict()) return false;
    m_errore = errore->description();
    m_conn.clearErrors();
    return true;
}

bool TableLockWait::prova() {
    // The first attempt also learns which tables this computer held before
    // (one round trip on the server); a failure there counts them as not
    // held, and the attempt goes on the usual way.
    if (!m_letto) {
        m_letto = true;
        if (m_tabelle.isEmpty()) return true;
        try {
            if (!db::BloccaTabelle(m_conn, m_tabelle, &m_giaTenute)) return false;
            for (const QString& nome : m_tabelle)
                if (!m_giaTenute.contains(nome)) m_prese << nome;
            return true;
        } catch (const std::exception& e) {
            m_giaTenute.clear();
            if (nonUnaAttesa(e)) {
                // Read again at the next attempt, once the cause is gone.
                m_letto = false;
                return false;
            }
        }
    }
    QStringList mancanti;
    for (const QString& nome : m_tabelle)
        if (!m_giaTenute.contains(nome) && !m_prese.contains(nome)) mancanti << nome;
    // All together with one commit; a database failure goes the slow way,
    // table by table, where the user is asked what to do about it.
    try {
        if (!db::BloccaTabelle(m_conn, mancanti)) return false;
        m_prese << mancanti;
        return true;
    } catch (const std::exception& e) {
        if (nonUnaAttesa(e)) return false;
    }
    // The way table by table may ask the user and wait for an answer: the
    // others are not kept waiting behind this computer's place meanwhile.
    m_posto.lascia();
    for (const QString& nome : m_tabelle) {
        if (m_giaTenute.contains(nome) || m_prese.contains(nome)) continue;
        bool preso = false;
        try {
            preso = db::BloccaTabella(m_conn, nome);
        } catch (const std::exception&) {
        }
        if (!preso) {
            rilascia();
            return false;
        }
        m_prese << nome;
    }
    return true;
}

void TableLockWait::rilascia() {
    for (const QString& nome : m_prese) {
        try {
            db::SbloccaTabella(m_conn, nome);
        } catch (const std::exception&) {
        }
    }
    m_prese.clear();
}

} // namespace bn
