/*
 * Reads .xlsx workbooks with libzip and a pull XML parser and gives each sheet as a table of rows.
 * apriXlsx opens the archive, and leggiCartella loads the sheet list, the date system and the cell
 * styles. OrigineXlsx then finds a sheet by name and builds a TabellaXlsx, which walks the sheet's
 * XML forward once and turns cells into values through valoreCella. The tables share one Cartella,
 * so shared strings read for one table also serve the others. Shared ownership keeps the archive
 * open as long as a table or part still uses it.
 */
#include "import/sources/LettoriOrigine.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <zip.h>

namespace bn::importa {

namespace {

// Owns the libzip handle. zip_discard closes it without writing anything back, and the null test
// covers a failed zip_open.
struct Archivio {
    zip_t* zip = nullptr;
    ~Archivio() {
        if (zip)
            zip_discard(zip);
    }
};

// One part of the workbook, unpacked piece by piece into the XML reader.
class ParteXml {
public:
    // Keeps a share of the archive, because the open part depends on that handle. The destructor
    // body closes f_ before a_ is released, so the archive cannot go first.
    ParteXml(std::shared_ptr<Archivio> a, const QString& nome) : a_(std::move(a)) {
        f_ = zip_fopen(a_->zip, nome.toUtf8().constData(), 0);
        if (!f_)
            errore_ = QStringLiteral("Parte mancante nella cartella: ") + nome;
    }
    ~ParteXml() {
        if (f_)
            zip_fclose(f_);
    }
    bool ok() const { return f_ != nullptr && errore_.isEmpty(); }
    // A message of its own, from opening, reading or a limit, comes before the parser's. After a
    // truncated part the parser still holds its premature-end error, so that is reported as
    // damage, while a normal end gives an empty string.
    QString errore() const {
        if (!errore_.isEmpty())
            return errore_;
        if (x_.hasError())
            return QStringLiteral("La cartella di Excel è danneggiata (") + x_.errorString() + QLatin1Char(')');
        return {};
    }

    // The next token; Invalid at the end or on a failure.
    QXmlStreamReader::TokenType prossimo() {
        while (true) {
            const auto t = x_.readNext();
            // The parser reports a premature end whenever the data given so far runs out, even
            // inside a tag. It is the one recoverable error: once riempi() has added a piece,
            // readNext() resumes where it stopped.
            if (t == QXmlStreamReader::Invalid && x_.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
                if (!riempi())
                    return QXmlStreamReader::Invalid;
                continue;
            }
            // A finished document and a failure both come out as Invalid; callers tell them apart
            // by whether errore() is empty.
            if (t == QXmlStreamReader::EndDocument || t == QXmlStreamReader::Invalid)
                return QXmlStreamReader::Invalid;
            return t;
        }
    }
    QXmlStreamReader& x() { return x_; }

    // The text up to the end of the current element, nested text included.
    bool testo(QString& out) {
        out.clear();
        // The caller has already read the start tag, so the depth begins at 1 and reaches 0 at the
        // matching end tag. Text split into runs is joined: "ab" and "cd" give "abcd".
        int livello = 1;
        while (livello > 0) {
            const auto t = prossimo();
            if (t == QXmlStreamReader::Invalid)
                return false;
            if (t == QXmlStreamReader::StartElement) {
                // Phonetic guides are not part of the text.
                if (x_.name() == QLatin1String("rPh")) {
                    // salta() also consumes the end tag of rPh, so livello must not be raised for
                    // it.
                    if (!salta())
                        return false;
                    continue;
                }
                ++livello;
            } else if (t == QXmlStreamReader::EndElement) {
                --livello;
            } else if (t == QXmlStreamReader::Characters) {
                out += x_.text();
                // Checked after each piece of text, so an oversized cell stops the reading early
                // instead of being gathered whole.
                if (out.size() > limitiOrigine().cella) {
                    errore_ = QStringLiteral("Una cella della cartella è troppo lunga.");
                    return false;
                }
            }
        }
        return true;
    }

    // Passes over the element whose start tag was just read, through its end tag, with the same
    // depth count as testo(). The text is dropped, so the cell limit does not apply, but riempi()
    // still counts the bytes.
    bool salta() {
        int livello = 1;
        while (livello > 0) {
            const auto t = prossimo();
            if (t == QXmlStreamReader::Invalid)
                return false;
            if (t == QXmlStreamReader::StartElement)
                ++livello;
            else if (t == QXmlStreamReader::EndElement)
                --livello;
        }
        return true;
    }

private:
    // Hands the parser the next unpacked piece. False means the end of the part, with errore_ left
    // empty, or a failure; once errore_ is set nothing more is read.
    bool riempi() {
        if (!f_ || !errore_.isEmpty())
            return false;
        char buf[64 * 1024];
        const zip_int64_t n = zip_fread(f_, buf, sizeof buf);
        if (n < 0) {
            errore_ = QStringLiteral("La cartella di Excel è danneggiata.");
            return false;
        }
        if (n == 0)
            return false;
        letti_ += n;
        // The limit is on unpacked bytes, since a small compressed part can expand into a great
        // deal of XML.
        if (letti_ > limitiOrigine().xml) {
            errore_ = QStringLiteral("La cartella di Excel è troppo grande per essere importata.");
            return false;
        }
        x_.addData(QByteArray(buf, static_cast<qsizetype>(n)));
        return true;
    }

    std::shared_ptr<Archivio> a_;
    zip_file_t* f_ = nullptr;
    QXmlStreamReader x_;
    qint64 letti_ = 0;
    QString errore_;
};

// Compares local names, so a prefixed attribute such as r:id is found as "id". Case matters, and a
// missing attribute gives an empty string.
QString attributo(const QXmlStreamReader& x, QLatin1String nome) {
    for (const QXmlStreamAttribute& a : x.attributes())
        if (a.name() == nome)
            return a.value().toString();
    return {};
}

// Column number from 0 of a cell reference such as "AB12"; -1 when there is none.
int colonnaDaRiferimento(const QString& rif) {
    // Letters are base-26 digits starting from A = 1: "AB12" gives 1, then 1 * 26 + 2 = 28, hence
    // column 27 from 0. Stopping above 16384, the column count of an .xlsx sheet, also keeps col
    // from overflowing.
    int col = 0;
    qsizetype i = 0;
    for (; i < rif.size() && rif[i].isLetter(); ++i) {
        col = col * 26 + (rif[i].toUpper().unicode() - 'A' + 1);
        if (col > 16384)
            return -1;
    }
    return i == 0 ? -1 : col - 1;
}

bool formatoData(int id, const QHash<int, QString>& personali) {
    // The built-in date and time formats have fixed ids and need no numFmt entry. Other ids are
    // judged by their code, and one without a code counts as a plain number.
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47))
        return true;
    const auto it = personali.find(id);
    if (it == personali.end())
        return false;
    // A code is a date when, outside quoted text, escapes and [colour]
    // sections, it holds a day, month, year, hour or second token.
    const QString& c = *it;
    bool citato = false;
    for (qsizetype i = 0; i < c.size(); ++i) {
        const QChar ch = c[i];
        if (citato) {
            citato = ch != QLatin1Char('"');
            continue;
        }
        // A backslash, underscore or asterisk governs the character after it, so both are passed
        // over: the d in 0\d is not a day token.
        if (ch == QLatin1Char('"'))
            citato = true;
        else if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*'))
            ++i;
        else if (ch == QLatin1Char('[')) {
            const qsizetype fine = c.indexOf(QLatin1Char(']'), i);
            const QString dentro = c.mid(i + 1, fine - i - 1).toLower();
            // [h], [mm], [ss] are elapsed times.
            if (!dentro.isEmpty() && (dentro[0] == QLatin1Char('h') || dentro[0] == QLatin1Char('m') ||
                                      dentro[0] == QLatin1Char('s')))
                return true;
            if (fine < 0)
                break;
            // Without this jump the d of a section such as [Red] would be taken for a day token.
            i = fine;
        } else if (QStringLiteral("dmyhsDMYHS").contains(ch))
            return true;
    }
    return false;
}

// The state that the tables of one workbook share. fogli and partiFogli run in parallel: the same
// index gives a sheet's name and its part.
struct Cartella {
    std::shared_ptr<Archivio> archivio;
    // Indexed by a cell's s attribute; true where that cellXfs entry has a date format.
    std::vector<bool> stiliData;
    bool sistema1904 = false;
    QStringList fogli;        // names in workbook order
    QStringList partiFogli;   // their XML parts

    // The shared strings are read as far as a cell asks for them, so a
    // preview does not pay for a whole workbook's text.
    QStringList stringhe;
    // Null when the workbook has no shared strings, and again once they are read to the end or
    // have failed, so stringa() does not try to read further.
    std::unique_ptr<ParteXml> parteStringhe;
    qint64 totaleStringhe = 0;
    QString erroreStringhe;

    // Gives shared string i, reading on to it if needed. With 10 strings held, asking for index 25
    // reads 16 more and keeps them all, so a later request for 12 reads nothing. False covers a
    // negative index, one past the end and a read failure; only the failure sets erroreStringhe.
    bool stringa(int i, QString& out) {
        while (i >= stringhe.size() && parteStringhe) {
            const auto t = parteStringhe->prossimo();
            if (t == QXmlStreamReader::Invalid) {
                erroreStringhe = parteStringhe->errore();
                parteStringhe.reset();
                break;
            }
            if (t != QXmlStreamReader::StartElement || parteStringhe->x().name() != QLatin1String("si"))
                continue;
            QString testo;
            if (!parteStringhe->testo(testo)) {
                erroreStringhe = parteStringhe->errore();
                parteStringhe.reset();
                break;
            }
            totaleStringhe += testo.size();
            // size() counts 16-bit units, so half the xml limit in units equals that limit in
            // bytes. The strings stay in memory as long as the workbook does, hence a bound on
            // their sum.
            if (totaleStringhe > limitiOrigine().xml / 2) {
                erroreStringhe = QStringLiteral("La cartella di Excel ha troppo testo per essere importata.");
                parteStringhe.reset();
                break;
            }
            stringhe << testo;
        }
        if (i < 0 || i >= stringhe.size())
            return false;
        out = stringhe[i];
        return true;
    }
};

// Converts a cell's raw text by its t attribute. The two inline text types come before the
// haValore test, so a text cell without content still gives a string, whereas other cells without
// a value give a null QVariant.
QVariant valoreCella(Cartella& c, const QString& tipo, int stile, const QString& v, bool haValore) {
    if (tipo == QLatin1String("inlineStr") || tipo == QLatin1String("str"))
        return QVariant(v);
    if (!haValore)
        return QVariant();
    if (tipo == QLatin1String("s")) {
        bool ok = false;
        const int i = v.toInt(&ok);
        QString testo;
        return ok && c.stringa(i, testo) ? QVariant(testo) : QVariant();
    }
    if (tipo == QLatin1String("b"))
        return QVariant(v.trimmed() == QLatin1String("1"));
    if (tipo == QLatin1String("e"))
        return QVariant();
    if (tipo == QLatin1String("d")) {
        QDateTime d = QDateTime::fromString(v, Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant(v);
    }
    // Remaining types are read as numbers; text that does not parse is kept as text rather than
    // lost.
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return QVariant(v);
    // The file stores dates as plain numbers, and only the style tells them apart. A missing or
    // out-of-range style leaves the number as it is.
    if (stile >= 0 && static_cast<size_t>(stile) < c.stiliData.size() && c.stiliData[static_cast<size_t>(stile)])
        return QVariant(dataDaSeriale(d, c.sistema1904));
    return QVariant(d);
}

class TabellaXlsx final : public TabellaOrigine {
public:
    // Reads up to and including the first row, which fixes the column count and names for the
    // later rows. A constructor cannot return a failure, so foglio() tests errore() before handing
    // the table out.
    TabellaXlsx(std::shared_ptr<Cartella> c, const QString& parte, bool nomi)
        : c_(std::move(c)), p_(c_->archivio, parte) {
        if (!p_.ok()) {
            errore_ = p_.errore();
            return;
        }
        int larghezza = 0;
        QVariantList intestazione;
        bool trovata = false;
        // Up to the first row: the dimension gives the width, the first row
        // the names or the first record.
        while (!trovata) {
            const auto t = p_.prossimo();
            if (t == QXmlStreamReader::Invalid)
                break;
            if (t != QXmlStreamReader::StartElement)
                continue;
            const auto nome = p_.x().name();
            if (nome == QLatin1String("dimension")) {
                const QString ref = attributo(p_.x(), QLatin1String("ref"));
                // The last corner of the range gives the width: "A1:C10" yields C, index 2, plus 1
                // = 3. A single "A1" gives 1, and a missing reference gives -1 + 1 = 0.
                larghezza = colonnaDaRiferimento(ref.section(QLatin1Char(':'), -1)) + 1;
            } else if (nome == QLatin1String("row")) {
                rigaCorrente_ = attributo(p_.x(), QLatin1String("r")).toInt();
                if (!leggiCelle(intestazione))
                    break;
                trovata = true;
            }
        }
        if (!p_.errore().isEmpty()) {
            errore_ = p_.errore();
            return;
        }
        // The stated dimension may be missing or narrower than the first row, so the wider of the
        // two counts.
        larghezza = std::max<int>(larghezza, static_cast<int>(intestazione.size()));
        if (larghezza > limitiOrigine().colonne) {
            errore_ = QStringLiteral("Il foglio ha troppe colonne.");
            return;
        }
        larghezza_ = larghezza;
        for (int i = 0; i < larghezza; ++i) {
            const QVariant v = i < intestazione.size() ? intestazione[i] : QVariant();
            // An empty heading, or any column when nomi is false, is named by its position from 1:
            // the third becomes F3.
            QString n = !nomi                                   ? QString()
                        : v.metaType().id() == QMetaType::Double ? QString::number(v.toDouble())
                                                                 : v.toString();
            nomi_ << (n.isEmpty() ? QStringLiteral("F") + QString::number(i + 1) : n);
        }
        // A sheet without rows can still have columns from its dimension, but prossima() then ends
        // at once.
        fineDati_ = !trovata;
        numero_ = rigaCorrente_;
        // Without names the first row is data, and the reader cannot go back to it, so it waits in
        // pronta_ for prossima().
        if (!nomi && trovata) {
            intestazione.resize(larghezza_);
            pronta_ = std::move(intestazione);
        }
    }

    const QStringList& colonne() const override { return nomi_; }
    QString errore() const override { return errore_; }
    // The sheet's row, as the spreadsheet numbers it.
    qint64 numeroRiga() const override { return numero_; }

    // Rows come from three places in a fixed order: blanks still owed, the row held in pronta_,
    // then a new one from the XML. The blanks go first because pronta_ holds the row that follows
    // the gap.
    bool prossima(QVariantList& riga) override {
        if (!errore_.isEmpty() || fineDati_)
            return false;
        if (righeVuote_ > 0) {
            --righeVuote_;
            ++numero_;
            rigaVuota(riga);
            return true;
        }
        if (!pronta_.isEmpty()) {
            riga = std::move(pronta_);
            // A non-empty pronta_ means that a row is waiting. A moved-from list has no promised
            // content, so it is cleared explicitly.
            pronta_.clear();
            numero_ = rigaCorrente_;
            return true;
        }
        while (true) {
            const auto t = p_.prossimo();
            if (t == QXmlStreamReader::Invalid) {
                errore_ = p_.errore();
                fineDati_ = true;
                return false;
            }
            if (t == QXmlStreamReader::EndElement && p_.x().name() == QLatin1String("sheetData")) {
                fineDati_ = true;
                return false;
            }
            if (t != QXmlStreamReader::StartElement || p_.x().name() != QLatin1String("row"))
                continue;
            const int r = attributo(p_.x(), QLatin1String("r")).toInt();
            QVariantList celle;
            if (!leggiCelle(celle)) {
                errore_ = p_.errore().isEmpty() ? QStringLiteral("Riga del foglio illeggibile.") : p_.errore();
                return false;
            }
            // valoreCella() gives null for a string it cannot get, so without this test a failed
            // string table would pass for empty cells.
            if (!c_->erroreStringhe.isEmpty()) {
                errore_ = c_->erroreStringhe;
                return false;
            }
            // Pads short rows with null values and cuts cells beyond the width fixed by the
            // constructor.
            celle.resize(larghezza_);
            // Rows the sheet leaves out are empty rows of its range.
            const int salto = r > rigaCorrente_ + 1 ? r - rigaCorrente_ - 1 : 0;
            // A row without a number follows directly on the one before it.
            rigaCorrente_ = r > 0 ? r : rigaCorrente_ + 1;
            // If row 7 comes after row 3, salto is 7 - 3 - 1 = 3. This call returns the first
            // blank as row 4, righeVuote_ = 2 covers rows 5 and 6, and pronta_ then gives row 7.
            if (salto > 0) {
                righeVuote_ = salto - 1;
                pronta_ = std::move(celle);
                ++numero_;
                rigaVuota(riga);
                return true;
            }
            riga = std::move(celle);
            numero_ = rigaCorrente_;
            return true;
        }
    }

private:
    void rigaVuota(QVariantList& riga) const {
        riga.clear();
        riga.resize(larghezza_);
    }

    // The cells of the row element just started, placed by their references.
    bool leggiCelle(QVariantList& celle) {
        celle.clear();
        int prossimaCol = 0;
        while (true) {
            const auto t = p_.prossimo();
            if (t == QXmlStreamReader::Invalid)
                return false;
            if (t == QXmlStreamReader::EndElement && p_.x().name() == QLatin1String("row"))
                return true;
            if (t != QXmlStreamReader::StartElement || p_.x().name() != QLatin1String("c"))
                continue;
            // A cell without a reference stands right after the previous one: following B2, index
            // 1, it gets index 2.
            int col = colonnaDaRiferimento(attributo(p_.x(), QLatin1String("r")));
            if (col < 0)
                col = prossimaCol;
            prossimaCol = col + 1;
            const QString tipo = attributo(p_.x(), QLatin1String("t"));
            const QString s = attributo(p_.x(), QLatin1String("s"));
            const int stile = s.isEmpty() ? -1 : s.toInt();
            QString valore;
            bool haValore = false;
            // testo() and salta() consume a child through its end tag, so the end tag met here is
            // that of c itself. Children other than v and is, such as a formula, are skipped to
            // keep their text out of the value.
            int livello = 1;
            while (livello > 0) {
                const auto u = p_.prossimo();
                if (u == QXmlStreamReader::Invalid)
                    return false;
                if (u == QXmlStreamReader::EndElement) {
                    --livello;
                } else if (u == QXmlStreamReader::StartElement) {
                    const auto n = p_.x().name();
                    if (n == QLatin1String("v") || n == QLatin1String("is")) {
                        if (!p_.testo(valore))
                            return false;
                        haValore = true;
                    } else {
                        if (!p_.salta())
                            return false;
                    }
                }
            }
            // Tested only once the cell is read through, so that the reader already stands past it
            // when the cell is dropped.
            if (col >= limitiOrigine().colonne)
                continue;
            // Columns that the row leaves out become null values.
            if (col >= celle.size())
                celle.resize(col + 1);
            celle[col] = valoreCella(*c_, tipo, stile, valore, haValore);
        }
    }

    // Must stay declared before p_: members are built in declaration order, and p_ is built from
    // c_->archivio.
    std::shared_ptr<Cartella> c_;
    ParteXml p_;
    QStringList nomi_;
    int larghezza_ = 0;
    int rigaCorrente_ = 0;
    int righeVuote_ = 0;
    qint64 numero_ = 0; // the row last given
    QVariantList pronta_;
    bool fineDati_ = false;
    QString errore_;
};

class OrigineXlsx final : public Origine {
public:
    explicit OrigineXlsx(std::shared_ptr<Cartella> c) : c_(std::move(c)) {}
    QStringList tabelle() override {
        QStringList nomi;
        for (const QString& f : c_->fogli)
            nomi << nomeCatalogoFoglio(f);
        ordinaCatalogo(nomi);
        return nomi;
    }
    std::unique_ptr<TabellaOrigine> apri(const QString& tabella) override { return foglio(tabella, true); }
    std::unique_ptr<TabellaOrigine> apriSenzaNomi(const QString& tabella) override { return foglio(tabella, false); }
    QString errore() const override { return errore_; }

private:
    // The first sheet in workbook order that answers to the name wins. Null means no such sheet or
    // one that failed to open, with the reason in errore_. The table takes its own share of the
    // Cartella, so it can outlive this object.
    std::unique_ptr<TabellaOrigine> foglio(const QString& tabella, bool nomi) {
        for (qsizetype i = 0; i < c_->fogli.size(); ++i) {
            if (!nomeIndicaFoglio(tabella, c_->fogli[i]))
                continue;
            auto t = std::make_unique<TabellaXlsx>(c_, c_->partiFogli[i], nomi);
            if (!t->errore().isEmpty()) {
                errore_ = t->errore();
                return nullptr;
            }
            return t;
        }
        errore_ = QStringLiteral("Il foglio ") + tabella + QStringLiteral(" non esiste nella cartella.");
        return nullptr;
    }

    std::shared_ptr<Cartella> c_;
    QString errore_;
};

// A target with a leading slash counts from the archive root, whose entry names have no such
// slash; others are relative to xl/. So "worksheets/sheet1.xml" becomes
// "xl/worksheets/sheet1.xml".
QString percorsoParte(const QString& target) {
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    return QStringLiteral("xl/") + target;
}

// Relationships must be read first, because workbook.xml refers to the sheets' parts only by
// relationship id. On false, errore holds the reason.
bool leggiCartella(Cartella& c, QString& errore) {
    QHash<QString, QString> relazioni;
    {
        ParteXml rel(c.archivio, QStringLiteral("xl/_rels/workbook.xml.rels"));
        if (!rel.ok()) {
            errore = rel.errore();
            return false;
        }
        while (rel.prossimo() != QXmlStreamReader::Invalid)
            if (rel.x().isStartElement() && rel.x().name() == QLatin1String("Relationship"))
                relazioni.insert(attributo(rel.x(), QLatin1String("Id")), attributo(rel.x(), QLatin1String("Target")));
        if (!rel.errore().isEmpty()) {
            errore = rel.errore();
            return false;
        }
    }
    {
        ParteXml wb(c.archivio, QStringLiteral("xl/workbook.xml"));
        if (!wb.ok()) {
            errore = wb.errore();
            return false;
        }
        while (wb.prossimo() != QXmlStreamReader::Invalid) {
            if (!wb.x().isStartElement())
                continue;
            if (wb.x().name() == QLatin1String("workbookPr")) {
                const QString v = attributo(wb.x(), QLatin1String("date1904"));
                c.sistema1904 = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            } else if (wb.x().name() == QLatin1String("sheet")) {
                const QString target = relazioni.value(attributo(wb.x(), QLatin1String("id")));
                // Skipping the whole entry keeps fogli and partiFogli in step.
                if (target.isEmpty())
                    continue;
                c.fogli << attributo(wb.x(), QLatin1String("name"));
                c.partiFogli << percorsoParte(target);
            }
        }
        if (!wb.errore().isEmpty()) {
            errore = wb.errore();
            return false;
        }
    }
    // This part is optional. It is only opened here; stringa() does the reading.
    if (zip_name_locate(c.archivio->zip, "xl/sharedStrings.xml", 0) >= 0) {
        c.parteStringhe = std::make_unique<ParteXml>(c.archivio, QStringLiteral("xl/sharedStrings.xml"));
        if (!c.parteStringhe->ok()) {
            errore = c.parteStringhe->errore();
            return false;
        }
    }
    // Without this part stiliData stays empty, and numbers are not turned into dates.
    if (zip_name_locate(c.archivio->zip, "xl/styles.xml", 0) >= 0) {
        ParteXml st(c.archivio, QStringLiteral("xl/styles.xml"));
        QHash<int, QString> personali;
        // xf elements also occur in cellStyleXfs; counting those would shift the indexes that
        // cells refer to.
        bool inCellXfs = false;
        while (true) {
            const auto t = st.prossimo();
            if (t == QXmlStreamReader::Invalid)
                break;
            const auto nome = st.x().name();
            // In the standard order of this part the number formats precede cellXfs, so personali
            // is filled before formatoData() needs it. Each xf adds an entry, date or not, to keep
            // position equal to style index.
            if (t == QXmlStreamReader::StartElement) {
                if (nome == QLatin1String("numFmt"))
                    personali.insert(attributo(st.x(), QLatin1String("numFmtId")).toInt(),
                                     attributo(st.x(), QLatin1String("formatCode")));
                else if (nome == QLatin1String("cellXfs"))
                    inCellXfs = true;
                else if (inCellXfs && nome == QLatin1String("xf"))
                    c.stiliData.push_back(formatoData(attributo(st.x(), QLatin1String("numFmtId")).toInt(), personali));
            } else if (t == QXmlStreamReader::EndElement && nome == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
        if (!st.errore().isEmpty()) {
            errore = st.errore();
            return false;
        }
    }
    return true;
}

} // namespace

// Returns null with a message in errore when the archive does not open or its workbook parts
// cannot be read. Either way the shared pointers release whatever was opened.
std::unique_ptr<Origine> apriXlsx(const QString& percorso, QString& errore) {
    auto c = std::make_shared<Cartella>();
    c->archivio = std::make_shared<Archivio>();
    int err = 0;
    // ZIP_CHECKCONS asks libzip for stricter consistency checks, so some damaged archives are
    // refused here and not halfway through a sheet.
    c->archivio->zip = zip_open(QFile::encodeName(percorso).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!c->archivio->zip) {
        errore = QStringLiteral("Il file ") + percorso + QStringLiteral(" non è una cartella di Excel leggibile.");
        return nullptr;
    }
    QString dettaglio;
    if (!leggiCartella(*c, dettaglio)) {
        errore = QStringLiteral("Il file ") + percorso + QStringLiteral(" non è una cartella di Excel leggibile: ") +
                 dettaglio;
        return nullptr;
    }
    return std::make_unique<OrigineXlsx>(std::move(c));
}

} // namespace bn::importa
