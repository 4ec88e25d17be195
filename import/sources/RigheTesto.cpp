/*
 * Reads text files as decoded lines and cuts lines into fields. The RigheTesto constructor runs
 * the whole file through RiconoscitoreUtf8 to choose the encoding, then rewinds; leggi()
 * afterwards looks for line ends in a byte buffer that riempi() refills. Lines are decoded only
 * once complete, so a character split between two blocks does no harm.
 */
#include "import/sources/RigheTesto.h"

#include "base/Cp1252.h"

namespace bn::importa {

namespace {
constexpr qint64 kBlocco = 64 * 1024;
}

void RiconoscitoreUtf8::aggiungi(const QByteArray& pezzo) {
    // The first three bytes are gathered across calls, so a mark split over small pieces is still
    // found. letti_ must grow only afterwards, since it says how many bytes are still wanted.
    if (letti_ < 3) {
        inizio_ += pezzo.left(3 - letti_);
        if (inizio_.size() == 3 && inizio_ == QByteArrayLiteral("\xEF\xBB\xBF")) bom_ = true;
    }
    letti_ += pezzo.size();
    if (bom_ || !valido_) return;
    for (const char ch : pezzo) {
        const auto c = static_cast<unsigned char>(ch);
        // A sequence may continue from the previous piece, so the count and range live in members.
        // After E0 the next byte must be A0 to BF; once it is accepted, the range returns to 80 to
        // BF.
        if (seguito_ > 0) {
            if (c < min_ || c > max_) {
                valido_ = false;
                return;
            }
            --seguito_;
            min_ = 0x80;
            max_ = 0xBF;
            continue;
        }
        if (c < 0x80) continue;
        nonAscii_ = true;
        // The lead byte says how many follow; the second byte's range keeps
        // out overlong forms, surrogates and code points beyond U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            seguito_ = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            seguito_ = 2;
            if (c == 0xE0) min_ = 0xA0;
            if (c == 0xED) max_ = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            seguito_ = 3;
            if (c == 0xF0) min_ = 0x90;
            if (c == 0xF4) max_ = 0x8F;
        } else {
            valido_ = false;
            return;
        }
    }
}

RigheTesto::RigheTesto(const QString& percorso) : file_(percorso) {
    if (!file_.open(QIODevice::ReadOnly)) {
        errore_ = QStringLiteral("Impossibile aprire il file ") + percorso + QLatin1Char('.');
        return;
    }
    // One pass to tell the encoding, in the same small pieces as the reading.
    RiconoscitoreUtf8 r;
    for (QByteArray pezzo = file_.read(kBlocco); !pezzo.isEmpty(); pezzo = file_.read(kBlocco))
        r.aggiungi(pezzo);
    utf8_ = r.utf8();
    // The test pass left the file at its end, so it goes back to the start, or past the three
    // bytes of the mark. On failure the file is closed and aperto() turns false.
    if (file_.error() != QFileDevice::NoError || !file_.seek(r.bom() ? 3 : 0)) {
        errore_ = QStringLiteral("Errore di lettura del file ") + percorso + QLatin1Char('.');
        file_.close();
    }
}

QString RigheTesto::decodifica(const QByteArray& b) const {
    return utf8_ ? QString::fromUtf8(b) : fromCp1252(b);
}

bool RigheTesto::aperto() const { return file_.isOpen(); }

bool RigheTesto::riempi() {
    if (fine_ || !file_.isOpen())
        return false;
    const QByteArray pezzo = file_.read(kBlocco);
    if (pezzo.isEmpty()) {
        if (file_.error() != QFileDevice::NoError)
            errore_ = QStringLiteral("Errore di lettura del file ") + file_.fileName() + QLatin1Char('.');
        fine_ = true;
        return false;
    }
    // Dropping the bytes already used keeps the buffer to the unread rest plus one block. It also
    // moves every position back by the old pos_, which leggi() must allow for.
    buffer_.remove(0, pos_);
    pos_ = 0;
    buffer_.append(pezzo);
    return true;
}

bool RigheTesto::leggi(QString& riga) {
    if (!errore_.isEmpty())
        return false;
    const qint64 massimo = limitiOrigine().cella;
    qsizetype cerca = pos_;
    while (true) {
        // The LF of a CRLF may lie in the next block, so it is dropped at the start of the next
        // call. A file ending in CR therefore yields no extra empty line.
        if (saltaLf_) {
            if (pos_ >= buffer_.size() && !riempi())
                return false;
            if (pos_ < buffer_.size()) {
                if (buffer_[pos_] == '\n')
                    ++pos_;
                saltaLf_ = false;
                cerca = pos_;
            }
            continue;
        }
        qsizetype fineRiga = -1;
        for (qsizetype i = cerca; i < buffer_.size(); ++i) {
            const char c = buffer_[i];
            if (c == '\r' || c == '\n') {
                fineRiga = i;
                break;
            }
        }
        if (fineRiga >= 0) {
            if (fineRiga - pos_ > massimo)
                break;
            riga = decodifica(buffer_.mid(pos_, fineRiga - pos_));
            saltaLf_ = buffer_[fineRiga] == '\r';
            pos_ = fineRiga + 1;
            ++numero_;
            return true;
        }
        // Also bounds a line whose end is not yet in sight, so the buffer cannot grow with the
        // whole file.
        if (buffer_.size() - pos_ > massimo)
            break;
        cerca = buffer_.size();
        const qsizetype prima = pos_;
        if (!riempi()) {
            // Bytes left without a line end form the last line; with none left there is no further
            // line, so "a\n" gives one line and "a\nb" two.
            if (!errore_.isEmpty() || buffer_.size() == pos_)
                return false;
            riga = decodifica(buffer_.mid(pos_));
            pos_ = buffer_.size();
            ++numero_;
            return true;
        }
        // With pos_ 100 and 500 bytes held, the refill removes 100, so the search resumes at 400,
        // the first new byte.
        cerca -= prima;
    }
    errore_ = QStringLiteral("La riga %1 del file %2 è troppo lunga.").arg(numero_ + 1).arg(file_.fileName());
    return false;
}

QStringList dividiSeparato(const QString& riga, QChar separatore) {
    if (separatore.isNull())
        return {riga};
    return riga.split(separatore, Qt::KeepEmptyParts);
}

QStringList dividiFisso(const QString& riga, const std::vector<CampoFisso>& campi) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(campi.size()));
    // Inizio counts from 1: start 3 and length 2 on "ABCDE" give "CD". A field outside the line
    // comes out empty, so the result has one entry per field.
    for (const CampoFisso& c : campi) {
        if (c.Inizio < 1 || c.Lunghezza <= 0 || c.Inizio > riga.size())
            out << QString();
        else
            out << riga.mid(c.Inizio - 1, c.Lunghezza);
    }
    return out;
}

} // namespace bn::importa
