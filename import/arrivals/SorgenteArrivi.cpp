/*
 * Opens the file a preset describes and hands its records out one at a time. Opening takes two
 * tables from the same origin: one is read for the decimal marks and dropped, the other stays in
 * m_tabella for the run. The reader and the row number both work on that stored table, so apri
 * comes first; until it succeeds the reader yields no record and the row number is 0.
 */
#include "import/arrivals/SorgenteArrivi.h"

#include "base/RuntimeError.h"
#include "components/avvisora/clsMSGs.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "import/sources/Origine.h"

#include <QFileInfo>

namespace bn {

namespace {

void avvisa(const QString& testo) {
    if (gMsg) gMsg->MsgBox(testo, 8);
}

} // namespace

// Defined here, where Origine.h is included, because unique_ptr needs the full types to delete
// them.
SorgenteArrivi::SorgenteArrivi() = default;
SorgenteArrivi::~SorgenteArrivi() = default;

bool SorgenteArrivi::apri(const QString& percorso, PresetArrivi& preset) {
    m_segni = importa::SegniDecimali{};
    // The table goes before the origin that produced it, and both go before anything can fail, so
    // a failed call leaves no old records to read.
    m_tabella.reset();
    m_origine.reset();
    QString errore;
    const QString tipo = preset.fileType;
    const bool foglio = tipo == QLatin1String("XLS") || tipo == QLatin1String("XLSX");
    if (foglio) {
        m_origine = importa::apriOrigine(percorso, importa::TipoFile::Excel, {}, &errore);
        if (!m_origine) return avvisa(errore), false;
        if (preset.fileTable == QLatin1String("*")) {
            // A catalogue name written 'Foglio 1$' with its quotes is stored as Foglio 1$; when no
            // name ends this way, the "*" itself is tried as a sheet name.
            for (const QString& t : m_origine->tabelle())
                if (t.endsWith(QLatin1Char('$')) || t.endsWith(QLatin1String("$'"))) {
                    preset.fileTable = QString(t).remove(QLatin1Char('\''));
                    break;
                }
        }
        // Without a heading the first row is the first record.
        const bool senzaNomi = preset.fileHasHeading <= 0;
        QString nome = preset.fileTable;
        auto apri = [this, senzaNomi](const QString& n) {
            return senzaNomi ? m_origine->apriSenzaNomi(n) : m_origine->apri(n);
        };
        m_tabella = apri(nome);
        if (!m_tabella) {
            nome += QLatin1Char('$');
            m_tabella = apri(nome);
        }
        if (!m_tabella) {
            avvisa(Traduci(QStringLiteral("Impossibile aprire la tabella (o il foglio)")) + QLatin1Char(' ') +
                   preset.fileTable);
            return false;
        }
        // nome is the spelling that opened, with the "$" if it was needed; preset.fileTable does
        // not receive that addition.
        esamina(preset, apri(nome));
        return true;
    }
    QString nome;
    if (tipo == QLatin1String("TXT") || tipo == QLatin1String("CSV")) {
        importa::FormatoTesto f;
        f.separatore = preset.fileSeparator.isEmpty() ? QChar() : preset.fileSeparator[0];
        f.intestazioni = preset.fileHasHeading > 0;
        m_origine = importa::apriOrigine(percorso, importa::TipoFile::Testo, f, &errore);
        nome = QFileInfo(percorso).fileName();
    } else if (tipo == QLatin1String("MDB")) {
        m_origine = importa::apriOrigine(percorso, importa::TipoFile::Access, {}, &errore);
        nome = preset.fileTable;
    } else {
        throw RuntimeError::standard(err::ObjectNotSet);
    }
    if (m_origine) m_tabella = m_origine->apri(nome);
    if (!m_tabella) {
        avvisa(m_origine ? m_origine->errore() : errore);
        return false;
    }
    esamina(preset, m_origine->apri(nome));
    return true;
}

void SorgenteArrivi::esamina(const PresetArrivi& preset, std::unique_ptr<importa::TabellaOrigine> prima) {
    m_segni = importa::SegniDecimali{};
    if (!prima) return;
    // A first reading of its own, so the records the run reads stay in order.
    const LeggiRecord leggi = [&prima](QVariantList& record) { return prima->prossima(record); };
    m_segni = segniArrivi(leggi, preset);
}

// The reader keeps a pointer to this object and must not outlive it.
LeggiRecord SorgenteArrivi::lettore() {
    return [this](QVariantList& record) {
        if (!m_tabella) return false;
        if (m_tabella->prossima(record)) {
            // A short text line reads as empty cells up to the columns.
            while (record.size() < m_tabella->colonne().size())
                record << QVariant();
            return true;
        }
        // prossima returns false at the end and on a failure alike; the error text tells them
        // apart, so a broken reading does not pass for a complete file.
        if (!m_tabella->errore().isEmpty()) throw RuntimeError(err::InvalidCall, m_tabella->errore());
        return false;
    };
}

qint64 SorgenteArrivi::numeroRiga() const {
    return m_tabella ? m_tabella->numeroRiga() : 0;
}

} // namespace bn
