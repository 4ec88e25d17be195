/*
 * Turns an import setup into the lines of a preset file and back. testoPreset writes a StatoPreset
 * as text; leggiPreset splits such text into lines, checks key and value, and hands each accepted
 * line to a LettorePreset, which changes its target at once. The order of the lines therefore
 * matters in both directions, since one line may empty what a later one fills, as a sheet line
 * does with the translation tables. The remaining functions check a preset's name, build its path,
 * save it and list a folder's presets.
 */
#include "import/articles/PresetArticoli.h"

#include "import/articles/RegoleImportazione.h"

#include "base/Cp1252.h"
#include "base/FileWriter.h"
#include "base/VbFormat.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace bn::importa {

namespace {

// The order is that of the Trascodifica enumeration: the position k indexes the tables on writing
// and is cast to Trascodifica on reading. Each name has three letters, and leggiPreset relies on
// that length to find the entry number in a key.
const char* const kSezioni[6] = {"REP", "IVA", "FOR", "CA1", "CA2", "UDM"};

// Strips blanks only: a tab at either end stays in the value, where trimmed() would remove it.
QString senzaSpaziEsterni(const QString& s) {
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == QLatin1Char(' '))
        ++a;
    while (b > a && s[b - 1] == QLatin1Char(' '))
        --b;
    return s.mid(a, b - a);
}

// nearbyint takes halves to the even neighbour in the default rounding mode, so "2.5" gives 2 and
// "3.5" gives 4.
int intero(const QString& testo) { return static_cast<int>(std::nearbyint(Val(testo))); }

// Ranged keys compare by character codes, as the format was always read.
bool traChiavi(const QString& chiave, const QString& da, const QString& a) { return chiave >= da && chiave <= a; }

} // namespace

int valoreCasella(Qt::CheckState stato) {
    return stato == Qt::Checked ? 1 : stato == Qt::PartiallyChecked ? 2 : 0;
}

Qt::CheckState statoCasella(int valore) {
    return valore == 1 ? Qt::Checked : valore == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
}

QByteArray testoPreset(const StatoPreset& s) {
    QString t;
    auto riga = [&t](const QString& r) { t += r + QStringLiteral("\r\n"); };
    riga(QStringLiteral("[GENERALE]"));
    riga(QStringLiteral("NOMEFILE=") + s.nomeFile);
    if (s.tipoFile == 0) {
        riga(QStringLiteral("TIPOFILE=Access"));
        riga(QStringLiteral("TABELLA=") + s.tabella);
    } else if (s.tipoFile == 1) {
        riga(QStringLiteral("TIPOFILE=Excel"));
        riga(QStringLiteral("FOGLIO=") + s.foglio);
    } else if (s.tipoFile == 2) {
        // For text files the layout lines go out first and TIPOFILE last. The window opens the
        // file when it meets TIPOFILE and needs the separator or the fields by then. Access and
        // Excel go the other way round, because their list of tables or sheets is filled only once
        // the file is open.
        riga(QStringLiteral("INTESTAZIONI=") + QString::number(s.intestazioni));
        if (s.tipo == 0) {
            riga(QStringLiteral("TIPO=0"));
            riga(QStringLiteral("SEPARATORE=") +
                 QString::number(codiceSeparatore(s.indiceSeparatore, s.testoSeparatore)));
        } else if (s.tipo == 1) {
            riga(QStringLiteral("TIPO=1"));
            // Fields go out in ascending order because the reader resizes its list to n at each
            // line. A second field of 10 characters from position 11 named PREZZO becomes
            // "CAMPO2=11,10,PREZZO".
            for (size_t i = 0; i < s.campi.size(); ++i)
                riga(QStringLiteral("CAMPO%1=%2,%3,%4")
                         .arg(i + 1)
                         .arg(s.campi[i].Inizio)
                         .arg(s.campi[i].Lunghezza)
                         .arg(s.campi[i].Nome));
        }
        riga(QStringLiteral("TIPOFILE=Testo"));
    }
    riga(QStringLiteral("[ABBINAMENTI]"));
    for (int i = 0; i < 15; ++i)
        riga(QString::number(i) + QLatin1Char('=') + s.origini[static_cast<size_t>(i)]);
    riga(QStringLiteral("SCORPORAIVA=") + QString::number(s.scorporaIva));
    riga(QStringLiteral("AGGIUNGIIVA=") + QString::number(s.aggiungiIva));
    for (int k = 0; k < 6; ++k) {
        const QString sez = QString::fromLatin1(kSezioni[k]);
        riga(QStringLiteral("[TRASCODIFICA") + sez + QLatin1Char(']'));
        const auto& voci = s.trascodifiche.tabelle[static_cast<size_t>(k)].voci();
        // Both lines of an entry carry the same number, from 1, so the second one finds the entry
        // the first one made.
        for (size_t i = 0; i < voci.size(); ++i) {
            riga(QStringLiteral("TRA") + sez + QStringLiteral(".OR.") + QString::number(i + 1) + QLatin1Char('=') +
                 voci[i].origine);
            riga(QStringLiteral("TRA") + sez + QStringLiteral(".DE.") + QString::number(i + 1) + QLatin1Char('=') +
                 voci[i].destinazione);
        }
    }
    return toCp1252(t);
}

QString GetNomeVar(const QString& riga) {
    const qsizetype p = riga.indexOf(QLatin1Char('='));
    if (p >= 0)
        return riga.left(p).toUpper();
    if (riga.startsWith(QLatin1Char('[')))
        return riga.toUpper();
    return {};
}

void leggiPreset(const QByteArray& testo, LettorePreset& l) {
    const QString tutto = fromCp1252(testo);
    bool generale = false;
    qsizetype pos = 0;
    while (pos < tutto.size()) {
        // A line ends at CR LF, at a lone CR or at a lone LF; the two steps after the cut take CR
        // LF as one end.
        qsizetype fine = pos;
        while (fine < tutto.size() && tutto[fine] != QLatin1Char('\r') && tutto[fine] != QLatin1Char('\n'))
            ++fine;
        const QString riga = tutto.mid(pos, fine - pos);
        pos = fine;
        if (pos < tutto.size() && tutto[pos] == QLatin1Char('\r'))
            ++pos;
        if (pos < tutto.size() && tutto[pos] == QLatin1Char('\n'))
            ++pos;

        const QString chiave = GetNomeVar(riga);
        // Blank lines, lines without "=" that are no header, and lines starting with "=" all have
        // an empty key.
        if (chiave.isEmpty())
            continue;
        const qsizetype uguale = riga.indexOf(QLatin1Char('='));
        const QString valore = uguale >= 0 ? senzaSpaziEsterni(riga.mid(uguale + 1)) : QString();
        if (chiave == QLatin1String("[GENERALE]")) {
            // The flag restrains only NOMEFILE and TIPOFILE; the other keys are accepted wherever
            // they stand.
            generale = true;
        } else if (chiave == QLatin1String("[ABBINAMENTI]") || chiave == QLatin1String("[TRASCODIFICAREP]")) {
            generale = false;
        } else if (chiave == QLatin1String("NOMEFILE")) {
            if (generale)
                l.nomeFile(valore);
        } else if (chiave == QLatin1String("TIPOFILE")) {
            if (!generale)
                continue;
            if (valore == QLatin1String("Access"))
                l.tipoFile(0);
            else if (valore == QLatin1String("Excel"))
                l.tipoFile(1);
            else if (valore == QLatin1String("Testo"))
                l.tipoFile(2);
        } else if (chiave == QLatin1String("INTESTAZIONI")) {
            // The box is never greyed: a 2 is a ticked box as earlier
            // versions wrote it.
            l.intestazioni(valore == QLatin1String("1") || valore == QLatin1String("2"));
        } else if (chiave == QLatin1String("TIPO")) {
            const int t = intero(valore);
            if (t == 0 || t == 1)
                l.tipo(t);
        } else if (chiave == QLatin1String("SEPARATORE")) {
            // A comma typed as code 44 comes back as entry 0 of the list, which is the same
            // character; a code such as 124 stays typed text.
            const double n = Val(valore);
            if (n == 44)
                l.separatore(0, QStringLiteral(","));
            else if (n == 59)
                l.separatore(1, QStringLiteral(";"));
            else if (n == 9)
                l.separatore(2, QStringLiteral("Tab"));
            else
                l.separatore(-1, valore);
        } else if (chiave == QLatin1String("TABELLA")) {
            l.tabella(valore);
        } else if (chiave == QLatin1String("FOGLIO")) {
            l.foglio(valore);
        } else if (chiave == QLatin1String("SCORPORAIVA") || chiave == QLatin1String("AGGIUNGIIVA")) {
            const int v = intero(valore);
            if (v < 0 || v > 2)
                continue;
            if (chiave == QLatin1String("SCORPORAIVA"))
                l.scorporaIva(v);
            else
                l.aggiungiIva(v);
        } else if (traChiavi(chiave, QStringLiteral("CAMPO1"), QStringLiteral("CAMPO999"))) {
            // The text range alone is not enough: "CAMPO1000" also sorts between "CAMPO1" and
            // "CAMPO999", so the number itself is checked too.
            const int n = intero(chiave.mid(5));
            const QStringList parti = valore.split(QLatin1Char(','));
            if (n < 1 || n > 999 || parti.size() < 3)
                continue;
            l.campo(n, intero(parti[0]), intero(parti[1]), senzaSpaziEsterni(parti[2]));
        } else if (traChiavi(chiave, QStringLiteral("0"), QStringLiteral("999"))) {
            // Key "15" passes the text range but is dropped here, since the origins are numbered 0
            // to 14.
            const int k = intero(chiave);
            if (k >= 0 && k <= 14)
                l.origine(k, valore);
        } else if (chiave.startsWith(QLatin1String("TRA")) && chiave.size() > 10) {
            for (int k = 0; k < 6; ++k) {
                const QString sez = QStringLiteral("TRA") + QString::fromLatin1(kSezioni[k]);
                for (bool origine : {true, false}) {
                    const QString prefisso = sez + (origine ? QStringLiteral(".OR.") : QStringLiteral(".DE."));
                    if (!traChiavi(chiave, prefisso + QLatin1Char('0'), prefisso + QStringLiteral("999")))
                        continue;
                    // The prefix is ten characters long: "TRAREP.OR.12" leaves "12". The length
                    // test above ensures there is something after it.
                    const int n = intero(chiave.mid(10));
                    if (n >= 0 && n <= 999)
                        l.trascodifica(static_cast<Trascodifica>(k), origine, n, valore);
                }
            }
        }
    }
}

void StatoDaPreset::tipoFile(int t) {
    // Choosing the kind empties the path, the lists and the tables; the
    // path comes back as the preset gave it.
    const QString percorso = s_.nomeFile;
    s_.tipoFile = t;
    s_.tabella.clear();
    s_.foglio.clear();
    s_.trascodifiche.svuota();
    s_.nomeFile = percorso;
}

void StatoDaPreset::separatore(int indice, const QString& testo) {
    s_.indiceSeparatore = indice;
    s_.testoSeparatore = testo;
}

// A new sheet drops the translations, as it does in the window. Those of a preset survive because
// their lines come after FOGLIO.
void StatoDaPreset::foglio(const QString& v) {
    s_.foglio = v;
    s_.trascodifiche.svuota();
}

// Needs n of at least 1, which leggiPreset ensures; with 0 the index n - 1 would wrap round.
// Fields beyond n are cut, and numbers skipped on the way up become default fields.
void StatoDaPreset::campo(int n, int inizio, int lunghezza, const QString& nome) {
    s_.campi.resize(static_cast<size_t>(n));
    s_.campi[static_cast<size_t>(n - 1)] = CampoFisso{inizio, lunghezza, nome};
}

void applicaTrascodifica(Trascodifiche& tabelle, Trascodifica t, bool origine, int n, const QString& valore) {
    TabellaTrascodifica& tab = tabelle[t];
    // Resizing to the same n changes nothing, so the .DE. line of entry 3 keeps the value its .OR.
    // line set. A lower number drops the entries above it. Entries count from 1, so 0 must return
    // before voce is asked for one.
    tab.ridimensiona(n);
    if (n == 0)
        return;
    (origine ? tab.voce(n).origine : tab.voce(n).destinazione) = valore;
}

void StatoDaPreset::trascodifica(Trascodifica t, bool origine, int n, const QString& valore) {
    applicaTrascodifica(s_.trascodifiche, t, origine, n, valore);
}

QString nomePresetNonValido(const QString& nome) {
    if (nome.trimmed().isEmpty())
        return QStringLiteral("Occorre un nome per il preset");
    // A slash or backslash would make the name lead to another folder once percorsoPreset joins it
    // to the path.
    if (nome.contains(QLatin1Char('/')) || nome.contains(QLatin1Char('\\')) || nome.startsWith(QLatin1Char('.')) ||
        nome.contains(QChar()))
        return QStringLiteral("Il nome del preset non può contenere barre né iniziare con un punto");
    return {};
}

// QDir::filePath returns an absolute name as it is, ignoring the folder, so callers put the name
// through nomePresetNonValido before they use the file.
QString percorsoPreset(const QString& cartella, const QString& nome) {
    return QDir(cartella).filePath(nome + QStringLiteral(".prs"));
}

QString salvaPreset(const QString& percorso, const StatoPreset& stato) {
    QString errore;
    if (!writeWholeFile(percorso, testoPreset(stato), FileAccess::Default, &errore)) return errore;
    return {};
}

// The filter ignores letter case, and cutting a fixed four characters suits ".PRS" as well as
// ".prs". The names come in the order the file system gives.
QStringList elencoPreset(const QString& cartella) {
    QStringList nomi;
    const QStringList file = QDir(cartella).entryList({QStringLiteral("*.prs")}, QDir::Files, QDir::Unsorted);
    for (const QString& f : file)
        nomi << f.left(f.size() - 4);
    return nomi;
}

} // namespace bn::importa
