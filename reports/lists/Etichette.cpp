/*
 * Works out what the two label prints send. For the page printer, SequenzaPagina repeats the rows
 * by quantity through ContatorePagina, and CampiPagina gives each label's fields. For ESC/POS,
 * LeggiModulo parses a module into a list of text and byte segments, RiempiModulo fills a copy of
 * it for one row, and ByteModulo joins the result. Placeholders are searched in text segments
 * only, so printer command bytes are never mistaken for them.
 */
#include "reports/lists/Etichette.h"

#include "base/Code128.h"
#include "base/Cp1252.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/services/ServiceSupport.h"

#include <QFile>

#include <algorithm>

namespace bn::etichette {

namespace {


// Characters from..from+len-1, counted from 1; empty beyond the end.
QString pezzo(const QString& t, int da, int lunghezza) { return t.mid(da - 1, lunghezza); }

// Extends the last segment when it is text already. LeggiModulo adds one character at a time, and
// a placeholder is found only when it lies whole within one segment.
void aggiungiTesto(Modulo& m, const QString& t) {
    if (t.isEmpty())
        return;
    if (!m.empty() && m.back().testo)
        m.back().dati += t;
    else
        m.push_back({true, t, {}});
}

// The counterpart for bytes; as empty input adds nothing, neighbouring segments always differ in
// kind when a module is built through these two.
void aggiungiByte(Modulo& m, const QByteArray& b) {
    if (b.isEmpty())
        return;
    if (!m.empty() && !m.back().testo)
        m.back().byte += b;
    else
        m.push_back({false, {}, b});
}

// Returns -1 for a character that is no hex digit, which LeggiModulo uses to tell digits from
// everything else.
int valoreHex(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Replaces every placeholder in the text parts by a part of its own.
void sostituisci(Modulo& m, const QString& segnaposto, Qt::CaseSensitivity cs, const Segmento& con) {
    // Most of a label's variables are absent from a module: leave it as it is.
    if (std::none_of(m.begin(), m.end(), [&](const Segmento& s) { return s.testo && s.dati.contains(segnaposto, cs); }))
        return;
    // Built anew rather than changed in place, because one text segment can split into several
    // when bytes replace a placeholder.
    Modulo out;
    for (const Segmento& s : m) {
        if (!s.testo) {
            aggiungiByte(out, s.byte);
            continue;
        }
        qsizetype da = 0;
        // The search goes on in the original text after the placeholder, so an inserted value is
        // not searched again in this pass: a value containing its own placeholder cannot loop.
        for (qsizetype i; (i = s.dati.indexOf(segnaposto, da, cs)) >= 0; da = i + segnaposto.size()) {
            aggiungiTesto(out, s.dati.mid(da, i - da));
            if (con.testo)
                aggiungiTesto(out, con.dati);
            else
                aggiungiByte(out, con.byte);
        }
        aggiungiTesto(out, s.dati.mid(da));
    }
    m = std::move(out);
}

} // namespace

// Counts the first label apart from the further ones, as ContatorePagina does: "3" leaves 2
// further ones and gives 3, "-4" leaves none and gives 1.
int CopiePagina(const QString& quantita) {
    const int32_t ancora = CLng(Val(quantita) - 1);
    return ancora > 0 ? ancora + 1 : 1;
}

int CopieESCPOS(const QString& quantita) {
    const int32_t n = CLng(Val(quantita));
    return n > 0 ? n : 0;
}

// m_riga is the current row counted from 1, m_ancora the copies of it still to come. Quantities
// "2" and "1" give row 0, row 0 again, then row 1 marked as last. The same list must be passed on
// every call.
EtichettaPagina ContatorePagina::prossima(const std::vector<RigaEtichetta>& righe) {
    const int ultima = static_cast<int>(righe.size());
    if (m_ancora > 0) {
        --m_ancora;
    } else {
        ++m_riga;
        // Quantity "0" gives -1 here, which counts as no further copy: the row still prints once
        // and the next call moves on.
        m_ancora = CLng(Val(righe[static_cast<size_t>(m_riga - 1)].quantita) - 1);
    }
    return {m_riga - 1, m_riga == ultima && m_ancora <= 0};
}

std::vector<EtichettaPagina> SequenzaPagina(const std::vector<RigaEtichetta>& righe) {
    std::vector<EtichettaPagina> out;
    // Needed before the loop, since prossima reads a row before anything tells whether there is
    // one.
    if (righe.empty())
        return out;
    ContatorePagina c;
    do
        out.push_back(c.prossima(righe));
    while (!out.back().ultima);
    return out;
}

std::vector<std::pair<QString, QString>> CampiPagina(const RigaEtichetta& r, bool noPrezzo) {
    std::vector<std::pair<QString, QString>> out{
        {QStringLiteral("CODICE"), r.codice},
        {QStringLiteral("DESCRIZIONE"), r.descrizione},
        {QStringLiteral("SPEC1"), r.spec1},
        {QStringLiteral("SPEC2"), r.spec2},
    };
    if (!noPrezzo)
        out.emplace_back(QStringLiteral("PREZZO"), QStringLiteral("€ ") + r.prezzo);
    out.emplace_back(QStringLiteral("BARCODE"), r.barcode);
    // A local copy goes to Code128b; the row itself is const.
    QString dati = r.barcode;
    out.emplace_back(QStringLiteral("CODE128B"), Code128b(dati));
    return out;
}

std::optional<QString> BarcodeNonStampabile(const std::vector<RigaEtichetta>& righe) {
    for (size_t i = 0; i < righe.size(); ++i) {
        for (const QChar c : righe[i].barcode) {
            // Blank to tilde pass; a tab, an accented letter or character 127 stops at the first
            // row that has one. An empty barcode passes.
            if (c.unicode() < 32 || c.unicode() > 126)
                return QStringLiteral("Il barcode \"%1\" della riga %2 (%3) contiene caratteri non stampabili. "
                                      "Stampa impossibile.")
                    .arg(righe[i].barcode)
                    .arg(i + 1)
                    .arg(righe[i].codice);
        }
    }
    return std::nullopt;
}

// Reads character by character with two states: `dentro` is true between brackets, `inAttesa`
// holds the first digit of a pair or -1. "1B 40[UPC]0A" gives the bytes 1B 40, the text "[UPC]"
// and the byte 0A. Both states outlive a line end, so a pair or a placeholder may run over two
// lines.
ModuloLetto LeggiModulo(const QByteArray& testo) {
    ModuloLetto out;
    bool dentro = false;
    int inAttesa = -1;
    QByteArray t = testo;
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    for (const QByteArray& riga : t.split('\n')) {
        for (const char c : riga) {
            if (dentro) {
                // Decoding byte by byte works because Windows-1252 uses one byte per character.
                aggiungiTesto(out.modulo, fromCp1252(QByteArray(1, c)));
                if (c == ']')
                    dentro = false;
                continue;
            }
            const int v = valoreHex(c);
            if (v >= 0) {
                if (inAttesa < 0) {
                    inAttesa = v;
                } else {
                    aggiungiByte(out.modulo, QByteArray(1, static_cast<char>(inAttesa * 16 + v)));
                    inAttesa = -1;
                }
            } else if (c == ' ' || c == '\t') {
            } else if (c == '[' || c == ']') {
                aggiungiTesto(out.modulo, QString(QLatin1Char(c)));
                dentro = c == '[';
            } else {
                // The parts read so far are discarded, so a refused module comes back empty.
                return {EsitoModulo::CaratteriNonAmmessi, {}};
            }
        }
    }
    return out;
}

ModuloLetto LeggiModuloESCPOS(const QString& percorso) {
    QFile f(percorso);
    // Any failure to open counts as Mancante, not only a file that does not exist.
    if (!f.open(QIODevice::ReadOnly))
        return {EsitoModulo::Mancante, {}};
    return LeggiModulo(f.readAll());
}

void SostituisciVariabile(Modulo& m, const QString& nome, const QString& valore) {
    sostituisci(m, QLatin1Char('[') + nome + QLatin1Char(']'), Qt::CaseInsensitive, Segmento{true, valore, {}});
}

// The order of the calls matters: a value that itself contains "[UPC]" has it filled by the later
// step. The barcode goes in last, so its own text is never searched for variables.
Modulo RiempiModulo(const Modulo& modulo, const RigaEtichetta& r, bool noPrezzo) {
    Modulo m = modulo;
    const QString articolo = services::trimBlanks(r.descrizione + QLatin1Char(' ') + r.spec1 + QLatin1Char(' ') + r.spec2);
    SostituisciVariabile(m, QStringLiteral("CODICE"), r.codice);
    SostituisciVariabile(m, QStringLiteral("DESCRIZIONE"), articolo);
    // Cuts consecutive pieces: an article text of 30 characters fills DESC25-1 with 25 and
    // DESC25-2 with 5, and the other two become empty.
    for (int i = 0; i < 4; ++i)
        SostituisciVariabile(m, QStringLiteral("DESC25-%1").arg(i + 1), pezzo(articolo, 1 + 25 * i, 25));
    for (int i = 0; i < 3; ++i)
        SostituisciVariabile(m, QStringLiteral("DESC30-%1").arg(i + 1), pezzo(articolo, 1 + 30 * i, 30));
    for (int i = 0; i < 2; ++i)
        SostituisciVariabile(m, QStringLiteral("DESC50-%1").arg(i + 1), pezzo(articolo, 1 + 50 * i, 50));
    for (int i = 0; i < 4; ++i)
        SostituisciVariabile(m, QStringLiteral("DESCONLY14-%1").arg(i + 1), pezzo(r.descrizione, 1 + 14 * i, 14));
    for (int i = 0; i < 2; ++i)
        SostituisciVariabile(m, QStringLiteral("DESCONLY25-%1").arg(i + 1), pezzo(r.descrizione, 1 + 25 * i, 25));
    SostituisciVariabile(m, QStringLiteral("SPEC1"), r.spec1);
    SostituisciVariabile(m, QStringLiteral("SPEC2"), r.spec2);
    SostituisciVariabile(m, QStringLiteral("PREZZO"), noPrezzo ? QString() : r.prezzo);
    const auto n = r.barcode.size();
    // A barcode of 13 characters gives the bytes 13 and 15. The length is checked only if the
    // module uses the placeholder, so 254 characters pass for the first and throw for the second.
    for (const auto& [segnaposto, conto] :
         {std::pair{QStringLiteral("[NUMCHARUPC]"), n}, std::pair{QStringLiteral("[NUMCHARUPC+2]"), n + 2}}) {
        bool usato = false;
        for (const Segmento& s : m)
            usato = usato || (s.testo && s.dati.contains(segnaposto));
        if (!usato)
            continue;
        if (conto > 255)
            throw RuntimeError(6, QStringLiteral("Barcode troppo lungo per l'etichetta: %1 caratteri").arg(n));
        // Inserted as a byte segment, so the count is neither converted to Windows-1252 nor
        // searched as text, even when its value equals that of a bracket.
        sostituisci(m, segnaposto, Qt::CaseSensitive, Segmento{false, {}, QByteArray(1, static_cast<char>(conto))});
    }
    SostituisciVariabile(m, QStringLiteral("UPC"), r.barcode);
    return m;
}

QByteArray ByteModulo(const Modulo& m) {
    QByteArray out;
    for (const Segmento& s : m)
        out += s.testo ? toCp1252(s.dati) : s.byte;
    return out;
}

} // namespace bn::etichette
