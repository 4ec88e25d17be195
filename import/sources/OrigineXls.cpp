/*
 * Reads 97-2003 workbooks through FreeXL. apriXls opens the workbook and lists its sheets; a sheet
 * is then found by name, selected and measured, and its rows are fetched cell by cell. The source
 * and its tables share one handle, and with it FreeXL's single active sheet, so a table selects
 * its own sheet again before each row. A sheet's position in the list is also its FreeXL index.
 */
#include "import/sources/LettoriOrigine.h"

#include <QDateTime>
#include <QFile>

#include <freexl.h>

namespace bn::importa {

namespace {

// FreeXL hands over dates and times as text, parsed here into a QDateTime. A time alone is set on
// 30 December 1899, the day zero of dataDaSeriale() in the 1900 system. Kinds not listed, empty
// cells among them, give a Null.
QVariant valoreCella(const FreeXL_CellValue& cella) {
    switch (cella.type) {
    case FREEXL_CELL_INT: return QVariant(static_cast<qlonglong>(cella.value.int_value));
    case FREEXL_CELL_DOUBLE: return QVariant(cella.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: return QVariant(QString::fromUtf8(cella.value.text_value));
    case FREEXL_CELL_DATE:
        return QVariant(QDateTime(QDate::fromString(QString::fromLatin1(cella.value.text_value), Qt::ISODate),
                                  QTime(0, 0)));
    case FREEXL_CELL_DATETIME:
        return QVariant(QDateTime::fromString(QString::fromLatin1(cella.value.text_value),
                                              QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    case FREEXL_CELL_TIME:
        return QVariant(QDateTime(QDate(1899, 12, 30), QTime::fromString(QString::fromLatin1(cella.value.text_value),
                                                                        QStringLiteral("HH:mm:ss"))));
    default: return QVariant();
    }
}

// The workbook stays open while any of its sheets is read.
struct Cartella {
    const void* handle = nullptr;
    ~Cartella() {
        if (handle)
            freexl_close(handle);
    }
};

class TabellaXls final : public TabellaOrigine {
public:
    // Reads the names from the first row without selecting the sheet, so it must be built right
    // after foglio() has made that sheet the active one. With names the rows start from index 1,
    // without them from 0.
    TabellaXls(std::shared_ptr<Cartella> c, unsigned short foglio, unsigned righe, unsigned short colonne, bool nomi)
        : c_(std::move(c)), foglio_(foglio), righe_(righe), ncol_(colonne), riga_(nomi ? 1 : 0) {
        for (unsigned short col = 0; col < ncol_; ++col) {
            FreeXL_CellValue v;
            QString nome;
            if (nomi && righe_ > 0 && freexl_get_cell_value(c_->handle, 0, col, &v) == FREEXL_OK) {
                const QVariant q = valoreCella(v);
                // A heading may be a number: 2024 held as a double names its column "2024".
                nome = q.metaType().id() == QMetaType::Double ? QString::number(q.toDouble()) : q.toString();
            }
            // An unnamed column is named by its number, as the spreadsheet catalogue does.
            nomi_ << (nome.isEmpty() ? QStringLiteral("F") + QString::number(col + 1) : nome);
        }
    }
    const QStringList& colonne() const override { return nomi_; }
    QString errore() const override { return errore_; }
    // The sheet's row, as the spreadsheet numbers it.
    qint64 numeroRiga() const override { return riga_; }
    bool prossima(QVariantList& riga) override {
        if (riga_ >= righe_)
            return false;
        // Another sheet of the workbook may have been opened meanwhile.
        if (freexl_select_active_worksheet(c_->handle, foglio_) != FREEXL_OK) {
            errore_ = QStringLiteral("Il foglio non è più leggibile.");
            return false;
        }
        riga.clear();
        for (unsigned short col = 0; col < ncol_; ++col) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(c_->handle, riga_, col, &v) != FREEXL_OK) {
                errore_ = QStringLiteral("Cella illeggibile alla riga %1.").arg(riga_ + 1);
                return false;
            }
            QVariant q = valoreCella(v);
            // Only texts can pass the bound on a cell's length; numbers and dates are not
            // measured.
            if (q.metaType().id() == QMetaType::QString && q.toString().size() > limitiOrigine().cella) {
                errore_ = QStringLiteral("Cella troppo lunga alla riga %1.").arg(riga_ + 1);
                return false;
            }
            riga << std::move(q);
        }
        // Moved on only after the whole row is read, so after a failure riga_ still points to the
        // row that caused it.
        ++riga_;
        return true;
    }

private:
    std::shared_ptr<Cartella> c_;
    unsigned short foglio_;
    unsigned righe_;
    unsigned short ncol_;
    unsigned riga_;
    QStringList nomi_;
    QString errore_;
};

class OrigineXls final : public Origine {
public:
    OrigineXls(std::shared_ptr<Cartella> c, QStringList fogli) : c_(std::move(c)), fogli_(std::move(fogli)) {}
    QStringList tabelle() override {
        QStringList nomi;
        for (const QString& f : fogli_)
            nomi << nomeCatalogoFoglio(f);
        // The list of names is sorted, not fogli_, whose order must stay that of the workbook.
        ordinaCatalogo(nomi);
        return nomi;
    }
    std::unique_ptr<TabellaOrigine> apri(const QString& tabella) override { return foglio(tabella, true); }
    std::unique_ptr<TabellaOrigine> apriSenzaNomi(const QString& tabella) override { return foglio(tabella, false); }
    QString errore() const override { return errore_; }

private:
    // Finds the sheet by either form of its catalogue name; the first match wins. `nomi` says
    // whether the first row holds the column names or is already data.
    std::unique_ptr<TabellaOrigine> foglio(const QString& tabella, bool nomi) {
        for (qsizetype i = 0; i < fogli_.size(); ++i) {
            if (!nomeIndicaFoglio(tabella, fogli_[i]))
                continue;
            unsigned righe = 0;
            unsigned short colonne = 0;
            // The dimensions FreeXL gives are those of the active sheet, so the selection must
            // come first.
            if (freexl_select_active_worksheet(c_->handle, static_cast<unsigned short>(i)) != FREEXL_OK ||
                freexl_worksheet_dimensions(c_->handle, &righe, &colonne) != FREEXL_OK) {
                errore_ = QStringLiteral("Il foglio ") + tabella + QStringLiteral(" non è leggibile.");
                return nullptr;
            }
            // Checked before the table is built, since its constructor already reads a cell for
            // each column.
            if (colonne > limitiOrigine().colonne) {
                errore_ = QStringLiteral("Il foglio ") + tabella + QStringLiteral(" ha troppe colonne.");
                return nullptr;
            }
            return std::make_unique<TabellaXls>(c_, static_cast<unsigned short>(i), righe, colonne, nomi);
        }
        errore_ = QStringLiteral("Il foglio ") + tabella + QStringLiteral(" non esiste nella cartella.");
        return nullptr;
    }

    std::shared_ptr<Cartella> c_;
    QStringList fogli_;
    QString errore_;
};

} // namespace

std::unique_ptr<Origine> apriXls(const QString& percorso, QString& errore) {
    auto c = std::make_shared<Cartella>();
    const QByteArray nome = QFile::encodeName(percorso);
    if (freexl_open(nome.constData(), &c->handle) != FREEXL_OK) {
        // Cleared so that the destructor does not close a workbook that was not opened.
        c->handle = nullptr;
        errore = QStringLiteral("Il file ") + percorso + QStringLiteral(" non è una cartella di Excel leggibile.");
        return nullptr;
    }
    unsigned n = 0;
    if (freexl_get_info(c->handle, FREEXL_BIFF_SHEET_COUNT, &n) != FREEXL_OK) {
        errore = QStringLiteral("Il file ") + percorso + QStringLiteral(" non è una cartella di Excel leggibile.");
        return nullptr;
    }
    QStringList fogli;
    // A sheet whose name cannot be read still gets an empty entry. Left out, it would shift the
    // sheets after it, and their names would open the wrong sheet.
    for (unsigned i = 0; i < n; ++i) {
        const char* s = nullptr;
        if (freexl_get_worksheet_name(c->handle, static_cast<unsigned short>(i), &s) == FREEXL_OK && s)
            fogli << QString::fromUtf8(s);
        else
            fogli << QString();
    }
    return std::make_unique<OrigineXls>(std::move(c), std::move(fogli));
}

} // namespace bn::importa
