/*
 * Talks to the terminal as a small state machine driven by received bytes. ricevi() either feeds
 * file data to the list being received or cuts out one text line, which gestisci() answers by its
 * keyword. Sending runs as one blocking loop in invia(), which counts on the port's pauses to let
 * ricevi() run inside it and bring the terminal's sum. The greeting must come first, since it sets
 * the speed that both directions use for data. Each speed change has to wait for the bytes already
 * written.
 */
#include "warehouse/terminals/LinkPalmo.h"

#include "base/Clock.h"
#include "base/Cp1252.h"
#include "base/FileWriter.h"
#include "core/CommonHelpers.h"

#include <cmath>

namespace bn {

namespace {

const QString kAttesa = QStringLiteral("Attesa comando...");
const QString kErrore = QStringLiteral("Errore di trasmissione");

int64_t adessoMs() {
    return Clock::now().toMSecsSinceEpoch();
}

// The cast makes bytes count from 0 to 255: 0xFF adds 255, where a signed char would add -1 and
// the sums would not match.
int64_t somma(const QByteArray& byte, qsizetype n) {
    int64_t s = 0;
    for (qsizetype i = 0; i < n; ++i)
        s += static_cast<unsigned char>(byte[i]);
    return s;
}

// The value sent in a sum line: the low 32 bits, signed.
int32_t come32(int64_t v) {
    // Example: a sum of 2147483648 is sent as -2147483648. Both sides have to wrap in this way
    // before they are compared.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// A whole number at the start of a text (blanks skipped, an optional sign).
int32_t numeroIniziale(const QString& testo) {
    // Example: "57600,N" gives 57600. Text without leading digits, or a number too large for an
    // int, gives 0.
    const QString t = testo.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) ++i;
    while (i < t.size() && t[i].isDigit())
        ++i;
    return t.left(i).toInt();
}

} // namespace

LinkPalmo::LinkPalmo(PortaLinkPalmo& porta, OspiteLinkPalmo ospite, QString percorsoLista)
    : m_porta(porta), m_ospite(std::move(ospite)), m_percorsoLista(std::move(percorsoLista)) {}

// Defined here because the header only declares FileWriter, and the unique_ptr needs the full type
// to delete it.
LinkPalmo::~LinkPalmo() = default;

void LinkPalmo::stato(const QString& testo) {
    // Each callback is optional and is tested before use, because calling an empty std::function
    // throws.
    if (m_ospite.stato) m_ospite.stato(testo);
}

void LinkPalmo::riga(const QString& testo) {
    m_porta.scrivi(toCp1252(testo) + QByteArrayLiteral("\r\n"));
}

void LinkPalmo::ricevi(const QByteArray& byte) {
    m_occupato = true;
    m_buffer += byte;
    if (m_inRicezione && m_datiInArrivo) {
        if (!byte.isEmpty()) m_ultimoByte = adessoMs();
        const qsizetype fine = m_buffer.indexOf('\x1a');
        const qsizetype n = fine >= 0 ? fine : m_buffer.size();
        // The end byte counts in the sum but is not written to the file: "AB" and the end byte add
        // 65 + 66 + 26 = 157, and the file gets "AB". The buffer is emptied or cut after each
        // pass, so no byte is counted twice.
        m_somma += somma(m_buffer, n) + (fine >= 0 ? 26 : 0);
        if (m_file) m_file->write(m_buffer.constData(), n);
        if (fine >= 0) {
            // The sum line that follows the data comes at line speed. Bytes already received after
            // the end byte are kept for the line reader.
            m_porta.impostaVelocita(kVelocitaLinee);
            m_datiInArrivo = false;
            m_buffer = m_buffer.mid(fine + 1);
        } else {
            m_buffer.clear();
        }
    }
    // Not an else: the event that ends the data may already contain the sum line.
    if (!m_datiInArrivo) {
        const qsizetype fine = m_buffer.indexOf("\r\n");
        if (fine >= 0) {
            QByteArray linea = m_buffer.left(fine);
            // The line leaves the buffer before it is handled. Handling it can wait on the port,
            // and ricevi() may then run again and would find the same line.
            m_buffer = m_buffer.mid(fine + 2);
            qsizetype zeri = 0;
            while (zeri < linea.size() && linea[zeri] == '\0')
                ++zeri;
            gestisci(linea.mid(zeri));
        }
    }
    m_occupato = false;
}

void LinkPalmo::gestisci(const QByteArray& byte) {
    const QString linea = fromCp1252(byte);
    // The longest keywords, such as "PROGRAMMA?", have exactly ten characters. The greeting is
    // compared on nine, because its tenth is the comma before the first field.
    QString chiave = linea.left(10).trimmed().toUpper();
    if (linea.left(9).trimmed().toUpper() == QLatin1String("PALMOSCAN")) {
        // Example: "PALMOSCAN,p,1,2048,57600" gives program p, version 1, 2048 KB and speed 57600.
        // A missing field reads as empty text.
        const QStringList campi = linea.split(QLatin1Char(','));
        m_programma = campi.value(1);
        m_versione = campi.value(2);
        m_memoriaKB = static_cast<int32_t>(std::nearbyint(LeggiNumero(campi.value(3))));
        m_velocita = numeroIniziale(campi.mid(4).join(QLatin1Char(',')));
        if (m_ospite.saluto) m_ospite.saluto(m_programma, m_versione);
        // The greeting goes on into the speed answer below, as if the terminal had also asked for
        // a confirmation.
        chiave = QStringLiteral("CONFERMA");
    }
    if (chiave.isEmpty()) return;
    if (chiave == QLatin1String("CONFERMA")) {
        if (m_velocita <= kVelocitaMassima) {
            riga(QStringLiteral("OK,") + QString::number(m_velocita));
            stato(QStringLiteral("Velocità ") + QString::number(m_velocita) + QStringLiteral("..."));
        } else {
            riga(QStringLiteral("NO"));
            stato(QStringLiteral("Velocità non supportata: max 57600"));
        }
    } else if (chiave == QLatin1String("PROGRAMMA?")) {
        if (m_ospite.programma) m_ospite.programma();
    } else if (chiave == QLatin1String("ARTICOLI?")) {
        // Sent before the callback, which may itself send the file; the terminal has to read this
        // line ahead of the length line.
        riga(QStringLiteral("ATTESA"));
        if (m_ospite.articoli) m_ospite.articoli();
    } else if (chiave == QLatin1String("FATTURA?")) {
        riga(QStringLiteral("ATTESA"));
    } else if (chiave == QLatin1String("INVENTARIO")) {
        stato(QStringLiteral("Ricezione lista in corso..."));
        riceviFile();
    } else if (chiave == QLatin1String("CONTROLLO")) {
    } else if (m_inInvio) {
        // A line with no known keyword is taken as the terminal's sum. While sending it is only
        // stored, and the loop waiting in invia() picks it up.
        m_sommaTerminale = static_cast<int32_t>(LeggiNumero(linea));
    } else if (m_inRicezione) {
        fineRicezione(byte);
    }
}

void LinkPalmo::riceviFile() {
    m_occupato = true;
    // The new list replaces lista.txt only when its sums agree: until then,
    // and after a broken reception, the old list stays.
    m_file = std::make_unique<FileWriter>(m_percorsoLista);
    // Without a file to write to, no "OK" goes out and the reception does not start.
    if (!m_file->open()) {
        stato(m_file->errorString());
        m_file.reset();
        return;
    }
    // "OK" must leave at line speed, so the port is drained before the change; otherwise its last
    // bytes would go out at the data speed.
    riga(QStringLiteral("OK"));
    m_porta.svuota();
    m_porta.pausa(100);
    m_porta.impostaVelocita(m_velocita);
    m_inRicezione = true;
    m_datiInArrivo = true;
    m_somma = 0;
    // The silence is counted from here, so a terminal that never starts sending is given up too.
    m_ultimoByte = adessoMs();
}

void LinkPalmo::fineRicezione(const QByteArray& linea) {
    m_sommaTerminale = static_cast<int32_t>(LeggiNumero(fromCp1252(linea)));
    // Sent whether or not the sums agree, so that the terminal can make its own comparison.
    riga(QString::number(come32(m_somma)));
    const bool uguali = come32(m_somma) == m_sommaTerminale;
    // The order matters: commit() runs only when the sums agree, and a failed commit counts as a
    // failed reception.
    const bool tenuto = uguali && m_file && m_file->commit();
    m_file.reset();
    m_sommaTerminale = 0;
    // Cleared before the pause below, during which lines can still arrive: a further number would
    // otherwise be taken as a second closing sum.
    m_inRicezione = false;
    if (tenuto) {
        if (m_ospite.avanzamento) m_ospite.avanzamento(-1);
        stato(kAttesa);
    } else {
        stato(kErrore);
        m_porta.pausa(5000);
        stato(kAttesa);
    }
    if (m_ospite.ricevuto) m_ospite.ricevuto(tenuto);
}

void LinkPalmo::abbandonaRicezione() {
    m_file.reset();
    m_porta.impostaVelocita(kVelocitaLinee);
    m_inRicezione = false;
    m_datiInArrivo = false;
    // What is left is part of a broken file and must not be read as command lines.
    m_buffer.clear();
    stato(kErrore);
    if (m_ospite.ricevuto) m_ospite.ricevuto(false);
}

void LinkPalmo::controllaSilenzio() {
    if (m_inRicezione && m_datiInArrivo && adessoMs() - m_ultimoByte >= kSilenzioRicezioneMs) abbandonaRicezione();
}

void LinkPalmo::annullaInvio() {
    m_inRicezione = false;
    m_inInvio = false;
    m_occupato = false;
    stato(kAttesa);
}

bool LinkPalmo::inviaFile(const QByteArray& contenuto) {
    return invia(contenuto, false);
}

bool LinkPalmo::inviaProgramma(const QByteArray& contenuto) {
    // Contents of 20 bytes or fewer leave nothing to send: the length line says 0 and no block
    // follows.
    return invia(contenuto.mid(20), true);
}

bool LinkPalmo::invia(const QByteArray& dati, bool programma) {
    m_occupato = true;
    m_inInvio = true;
    // Zero means that no answer has come yet, so an older sum must be gone before the transfer
    // starts.
    m_sommaTerminale = 0;
    stato(programma ? QStringLiteral("Invio programma in corso...") : QStringLiteral("Invio dati in corso..."));
    const qsizetype n = dati.size();
    riga(QString::number(n));
    m_porta.svuota();
    m_porta.pausa(programma ? 200 : 300);
    m_porta.impostaVelocita(m_velocita);
    if (m_ospite.avanzamento) m_ospite.avanzamento(0);
    int64_t s = 0;
    for (qsizetype da = 0; da < n;) {
        const qsizetype resto = n - da;
        // Example: 700 bytes go as one block of 512, one of 128 and 60 single bytes. After the
        // first block the bar shows 512 * 100 / 700 = 73.
        const qsizetype blocco = resto >= 512 ? 512 : resto >= 128 ? 128 : 1;
        s += somma(dati.mid(da, blocco), blocco);
        m_porta.scrivi(dati.mid(da, blocco));
        da += blocco;
        if (m_ospite.avanzamento) m_ospite.avanzamento(static_cast<int>(da * 100 / n));
        // Holds back the next block until at most 200 bytes are waiting, so the bar stays close to
        // what has really been sent and events keep running.
        while (m_porta.inUscita() > 200)
            m_porta.pausa(1);
    }
    if (programma) {
        m_porta.pausa(400);
        m_porta.svuota();
        m_porta.impostaVelocita(kVelocitaLinee);
        m_porta.pausa(100);
    } else {
        m_porta.pausa(200);
        m_porta.impostaVelocita(kVelocitaLinee);
    }
    riga(QString::number(come32(s)));
    // The terminal's sum arrives through the receive event, inside the pauses.
    const int64_t limite = adessoMs() + 5000;
    while (m_sommaTerminale == 0 && adessoMs() < limite)
        m_porta.pausa(10);
    // Still zero after 5 s means no answer. It becomes 1 so that empty data, whose own sum is 0,
    // does not pass as agreed.
    if (m_sommaTerminale == 0) m_sommaTerminale = 1;
    const bool ok = m_sommaTerminale == come32(s);
    if (!ok) {
        stato(kErrore);
        m_porta.pausa(5000);
    }
    m_sommaTerminale = 0;
    if (m_ospite.avanzamento) m_ospite.avanzamento(-1);
    stato(kAttesa);
    // Cleared only at the end, so that the sum arriving during the waits above is still taken as
    // the answer to this transfer.
    m_inInvio = false;
    m_occupato = false;
    return ok;
}

} // namespace bn
