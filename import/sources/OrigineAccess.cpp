/*
 * Reads Access databases by running the mdbtools programs and parsing what they print. apriAccess
 * lists the tables with mdb-tables; opening one runs mdb-schema for its columns and their types,
 * then mdb-export for its rows. The rows are parsed from the export's output piece by piece while
 * it runs, and the column types decide what each field becomes. Each program goes through Comando,
 * which holds the first failure as a message for its owner to pass on.
 */
#include "import/sources/LettoriOrigine.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace bn::importa {

namespace {

// One mdbtools program, run with an argument list and bounded in the time it
// may stay silent and in what it may write.
class Comando {
public:
    // Waits up to ten seconds for the program to start. A failed start is only recorded, so the
    // owner must look at errore() or see leggi() return false.
    Comando(const QString& programma, const QStringList& argomenti) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Old Jet 3 files carry no code page of their own: they are Windows-1252.
        env.insert(QStringLiteral("MDB_JET3_CHARSET"), QStringLiteral("CP1252"));
        env.insert(QStringLiteral("MDB_ICONV"), QStringLiteral("UTF-8"));
        p_.setProcessEnvironment(env);
        // What the program writes as errors stays out of the data and is read only to explain a
        // failed exit.
        p_.setProcessChannelMode(QProcess::SeparateChannels);
        p_.start(programma, argomenti, QIODevice::ReadOnly);
        if (!p_.waitForStarted(10000))
            errore_ = QStringLiteral("Impossibile avviare ") + programma + QLatin1Char('.');
        nome_ = programma;
    }
    // A table dropped before its last row leaves mdb-export running, so it is ended here before
    // the process object goes away.
    ~Comando() {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished(5000);
        }
    }

    // Appends what the program wrote; false at its end or on a failure.
    bool leggi(QByteArray& dove) {
        if (!errore_.isEmpty())
            return false;
        const LimitiOrigine& lim = limitiOrigine();
        // Waiting bytes are taken before the process state is looked at: a program that has ended
        // may still have output to hand over, and its exit code is judged only once that is used
        // up.
        while (p_.bytesAvailable() == 0) {
            if (p_.state() == QProcess::NotRunning) {
                if (p_.exitStatus() != QProcess::NormalExit || p_.exitCode() != 0)
                    errore_ = QStringLiteral("Il file non è un database di Access leggibile (") + nome_ +
                              QStringLiteral(": ") + QString::fromUtf8(p_.readAllStandardError()).trimmed() +
                              QLatin1Char(')');
                return false;
            }
            // The wait starts again at each call, so a long export passes as long as it keeps
            // writing. waitForReadyRead is also false when the program ends, which is why the
            // state and the bytes are checked again before calling it a timeout.
            if (!p_.waitForReadyRead(lim.secondiComando * 1000) && p_.state() != QProcess::NotRunning &&
                p_.bytesAvailable() == 0) {
                errore_ = QStringLiteral("Il database non risponde entro %1 secondi.").arg(lim.secondiComando);
                p_.kill();
                return false;
            }
        }
        const QByteArray pezzo = p_.read(64 * 1024);
        letti_ += pezzo.size();
        // The total runs over all calls, and the piece that passes the bound is not handed to the
        // caller.
        if (letti_ > lim.uscitaComando) {
            errore_ = QStringLiteral("Il database contiene più dati di quanti se ne possano importare.");
            p_.kill();
            return false;
        }
        dove.append(pezzo);
        return true;
    }

    // Gathers the whole output, for the short lists of tables and columns. On false, `dove` may
    // already hold a part of it.
    bool tutto(QByteArray& dove) {
        while (leggi(dove)) {
        }
        return errore_.isEmpty();
    }

    QString errore() const { return errore_; }

private:
    QProcess p_;
    QString nome_;
    QString errore_;
    qint64 letti_ = 0;
};

// What a column's fields are converted to in aggiungi().
enum class Genere { Intero, Decimale, Data, Testo, Binario };

struct ColonnaAccess {
    QString nome;
    Genere genere = Genere::Testo;
};

// Only the start of the type is compared, because a size or other words may follow it, as in
// "Numeric (18, 0)". Types not named here are read as text.
Genere genereDaTipo(const QString& tipo) {
    const QString t = tipo.toLower();
    if (t.startsWith(QLatin1String("boolean")) || t.startsWith(QLatin1String("byte")) ||
        t.startsWith(QLatin1String("integer")) || t.startsWith(QLatin1String("long integer")))
        return Genere::Intero;
    if (t.startsWith(QLatin1String("single")) || t.startsWith(QLatin1String("double")) ||
        t.startsWith(QLatin1String("currency")) || t.startsWith(QLatin1String("numeric")))
        return Genere::Decimale;
    if (t.startsWith(QLatin1String("datetime")))
        return Genere::Data;
    if (t.startsWith(QLatin1String("ole")))
        return Genere::Binario;
    return Genere::Testo;
}

// mdb-export writes text-like values in double quotes (a quote doubled), a
// Null as nothing and numbers bare; rows end at a line feed outside quotes.
class TabellaAccess final : public TabellaOrigine {
public:
    // The export starts here, with no header row (-H) and with binary contents left out (-b
    // strip). The format given to -D and -T must stay the one aggiungi() parses, or dates would
    // come out as texts.
    TabellaAccess(std::vector<ColonnaAccess> colonne, const QString& file, const QString& tabella)
        : cols_(std::move(colonne)),
          cmd_(QStringLiteral("mdb-export"),
               {QStringLiteral("-H"), QStringLiteral("-b"), QStringLiteral("strip"), QStringLiteral("-D"),
                QStringLiteral("%Y-%m-%d %H:%M:%S"), QStringLiteral("-T"), QStringLiteral("%Y-%m-%d %H:%M:%S"), file,
                tabella}) {
        for (const ColonnaAccess& c : cols_)
            nomi_ << c.nome;
    }

    const QStringList& colonne() const override { return nomi_; }
    QString errore() const override { return errore_.isEmpty() ? cmd_.errore() : errore_; }
    // A table has no lines: its records are numbered from 1.
    qint64 numeroRiga() const override { return letti_; }

    bool prossima(QVariantList& riga) override {
        if (!leggi(riga)) return false;
        ++letti_;
        return true;
    }

private:
    bool leggi(QVariantList& riga) {
        riga.clear();
        QByteArray campo;
        bool citato = false, inCitazione = false, inizio = true;
        // The bound is in characters and the field is in UTF-8 bytes, at most four for each: 65536
        // characters allow 262144 bytes.
        const qint64 massimo = limitiOrigine().cella * 4;
        while (true) {
            if (pos_ >= buf_.size()) {
                buf_.clear();
                pos_ = 0;
                if (!cmd_.leggi(buf_)) {
                    if (!cmd_.errore().isEmpty())
                        return false;
                    // The output ended exactly between two records: this is the end of the table,
                    // not an empty row.
                    if (inizio && riga.isEmpty())
                        return false;
                    if (inCitazione) {
                        errore_ = QStringLiteral("Il database ha restituito una riga incompleta.");
                        return false;
                    }
                    // The last record may come without a line feed and is still a row.
                    aggiungi(riga, campo, citato);
                    return true;
                }
                continue;
            }
            const char c = buf_[pos_++];
            if (inCitazione) {
                if (c == '"') {
                    if (pos_ >= buf_.size()) {
                        // The quote may be doubled in the next piece.
                        QByteArray altro;
                        if (cmd_.leggi(altro)) {
                            // The byte after the quote is needed to tell a doubled quote from a
                            // closing one. If the program has nothing more to give, the quote
                            // closes the field.
                            buf_ = buf_.mid(pos_) + altro;
                            pos_ = 0;
                        }
                    }
                    if (pos_ < buf_.size() && buf_[pos_] == '"') {
                        campo += '"';
                        ++pos_;
                    } else {
                        inCitazione = false;
                    }
                } else {
                    campo += c;
                }
            } else if (c == '"' && campo.isEmpty() && !citato) {
                // A quote opens a quoted field only as its first byte; elsewhere outside quotes it
                // is kept as a character.
                citato = inCitazione = true;
            } else if (c == ',') {
                aggiungi(riga, campo, citato);
                campo.clear();
                citato = false;
            } else if (c == '\n') {
                aggiungi(riga, campo, citato);
                return true;
            } else if (c != '\r') {
                // A carriage return is dropped outside quotes, so rows may end in either style;
                // inside quotes it belongs to the value.
                campo += c;
            }
            inizio = false;
            if (campo.size() > massimo) {
                errore_ = QStringLiteral("Un valore del database è troppo lungo per essere importato.");
                return false;
            }
        }
    }

    // The field's position in the row picks the type of its column. An empty field is a Null when
    // bare and an empty text when quoted. A number or date that does not parse is kept as its
    // text, so the content still reaches the import.
    void aggiungi(QVariantList& riga, const QByteArray& campo, bool citato) {
        const qsizetype i = riga.size();
        const Genere g = i < static_cast<qsizetype>(cols_.size()) ? cols_[static_cast<size_t>(i)].genere : Genere::Testo;
        if (!citato && campo.isEmpty()) {
            riga << QVariant();
            return;
        }
        const QString testo = QString::fromUtf8(campo);
        switch (g) {
        case Genere::Intero: {
            bool ok = false;
            const qlonglong n = testo.toLongLong(&ok);
            riga << (ok ? QVariant(n) : QVariant(testo));
            return;
        }
        case Genere::Decimale: {
            bool ok = false;
            const double d = testo.toDouble(&ok);
            riga << (ok ? QVariant(d) : QVariant(testo));
            return;
        }
        case Genere::Data: {
            const QDateTime d = QDateTime::fromString(testo, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            riga << (d.isValid() ? QVariant(d) : QVariant(testo));
            return;
        }
        // A binary value gives a Null but still takes its place, so the fields after it stay under
        // their own columns.
        case Genere::Binario: riga << QVariant(); return;
        case Genere::Testo: riga << QVariant(testo); return;
        }
    }

    std::vector<ColonnaAccess> cols_;
    QStringList nomi_;
    Comando cmd_;
    QByteArray buf_;
    qsizetype pos_ = 0;
    qint64 letti_ = 0;
    QString errore_;
};

class OrigineAccess final : public Origine {
public:
    OrigineAccess(QString file, QStringList tabelle) : file_(std::move(file)), tabelle_(std::move(tabelle)) {}

    QStringList tabelle() override { return tabelle_; }

    std::unique_ptr<TabellaOrigine> apri(const QString& tabella) override {
        QString nome;
        // The name is matched in any letter case, but the programs are given the spelling the
        // database itself listed.
        for (const QString& t : tabelle_)
            if (t.compare(tabella, Qt::CaseInsensitive) == 0)
                nome = t;
        if (nome.isEmpty()) {
            errore_ = QStringLiteral("La tabella ") + tabella + QStringLiteral(" non esiste nel database.");
            return nullptr;
        }
        Comando schema(QStringLiteral("mdb-schema"), {QStringLiteral("-T"), nome, file_});
        QByteArray testo;
        if (!schema.tutto(testo)) {
            errore_ = schema.errore();
            return nullptr;
        }
        // A column line of the schema, such as "[Prezzo] Currency NOT NULL,", gives the name
        // Prezzo and the type "Currency NOT NULL", without the final comma. Lines that do not
        // start with a bracketed name are passed over.
        static const QRegularExpression kColonna(QStringLiteral("^\\s*\\[([^\\]]*)\\]\\s+(.*?),?\\s*$"));
        std::vector<ColonnaAccess> colonne;
        for (const QString& riga : QString::fromUtf8(testo).split(QLatin1Char('\n'))) {
            const auto m = kColonna.match(riga);
            if (m.hasMatch() && !riga.trimmed().startsWith(QLatin1String("CREATE")))
                colonne.push_back({m.captured(1), genereDaTipo(m.captured(2))});
        }
        if (colonne.empty()) {
            errore_ = QStringLiteral("La tabella ") + tabella + QStringLiteral(" non ha colonne leggibili.");
            return nullptr;
        }
        if (static_cast<qint64>(colonne.size()) > limitiOrigine().colonne) {
            errore_ = QStringLiteral("La tabella ") + tabella + QStringLiteral(" ha troppe colonne.");
            return nullptr;
        }
        auto t = std::make_unique<TabellaAccess>(std::move(colonne), file_, nome);
        // Only an export that did not start is caught here; a failure during the reading shows
        // when prossima() returns false.
        if (!t->errore().isEmpty()) {
            errore_ = t->errore();
            return nullptr;
        }
        return t;
    }

    QString errore() const override { return errore_; }

private:
    QString file_;
    QStringList tabelle_;
    QString errore_;
};

} // namespace

std::unique_ptr<Origine> apriAccess(const QString& percorso, QString& errore) {
    // An absolute path stays valid if the working directory changes, and a file name that begins
    // with a dash is not taken for an option.
    const QString file = QFileInfo(percorso).absoluteFilePath();
    // One name on each line (-1), system tables included (-S). This run is also the test that the
    // file is a readable database.
    Comando elenco(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), QStringLiteral("-S"), file});
    QByteArray testo;
    if (!elenco.tutto(testo)) {
        errore = QStringLiteral("Impossibile aprire il file ") + percorso + QStringLiteral(": ") + elenco.errore();
        return nullptr;
    }
    QStringList tabelle;
    for (const QString& riga : QString::fromUtf8(testo).split(QLatin1Char('\n'))) {
        const QString t = riga.trimmed();
        if (!t.isEmpty())
            tabelle << riga.trimmed();
    }
    ordinaCatalogo(tabelle);
    return std::make_unique<OrigineAccess>(file, tabelle);
}

} // namespace bn::importa
