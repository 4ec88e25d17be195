#include "reports/lists/GrigliaReport.h"

#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "db/Recordset.h"

#include <QFontMetrics>
#include <QHeaderView>

namespace bn {

namespace {

constexpr int kRuoloValore = Qt::UserRole;
constexpr int kRuoloFormato = Qt::UserRole + 1;

} // namespace

bool valoreNumerico(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return true;
    default:
        return false;
    }
}

GrigliaReport::GrigliaReport(QWidget* parent) : QTableWidget(parent) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->setVisible(false);
    setWordWrap(false);
}

void GrigliaReport::Clear() {
    setRowCount(0);
    setColumnCount(0);
    m_cols.clear();
}

void GrigliaReport::ClearRows() { setRowCount(0); }

int GrigliaReport::AddCol(const QString& key, const QString& header, Qt::Alignment align, bool visible) {
    const int c = columnCount();
    setColumnCount(c + 1);
    auto* h = new QTableWidgetItem(header);
    h->setTextAlignment((align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    setHorizontalHeaderItem(c, h);
    m_cols.push_back(Colonna{key, align & Qt::AlignHorizontal_Mask, false, QString()});
    setColumnHidden(c, !visible);
    return c + 1;
}

void GrigliaReport::SetColCheck(const QString& key) {
    const int c = colonna(key);
    m_cols[static_cast<size_t>(c)].check = true;
    for (int r = 1; r <= rowCount(); ++r)
        mostra(*cella(r, key, true), c);
}

void GrigliaReport::SetColVisible(const QString& key, bool visible) { setColumnHidden(colonna(key), !visible); }
bool GrigliaReport::ColVisible(const QString& key) const { return !isColumnHidden(colonna(key)); }
Qt::Alignment GrigliaReport::ColAlign(const QString& key) const { return m_cols[static_cast<size_t>(colonna(key))].align; }

QString GrigliaReport::ColHeader(const QString& key) const {
    const QTableWidgetItem* h = horizontalHeaderItem(colonna(key));
    return h ? h->text() : QString();
}

void GrigliaReport::SetColFormat(const QString& key, const QString& format) {
    m_cols[static_cast<size_t>(colonna(key))].format = format;
}

void GrigliaReport::AutoWidthCol(const QString& key) { resizeColumnToContents(colonna(key)); }

QStringList GrigliaReport::ColKeys() const {
    QStringList out;
    for (const Colonna& c : m_cols)
        out << c.key;
    return out;
}

int GrigliaReport::ColIndex(const QString& key) const {
    for (size_t i = 0; i < m_cols.size(); ++i)
        if (m_cols[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i) + 1;
    return 0;
}

int GrigliaReport::colonna(const QString& key) const {
    const int c = ColIndex(key);
    if (c == 0)
        throw RuntimeError(err::InvalidCall, QStringLiteral("Colonna inesistente: ") + key);
    return c - 1;
}

int GrigliaReport::AddRow() {
    const int r = rowCount();
    setRowCount(r + 1);
    for (size_t c = 0; c < m_cols.size(); ++c)
        if (m_cols[c].check)
            mostra(*cella(r + 1, m_cols[c].key, true), static_cast<int>(c));
    return r + 1;
}

QTableWidgetItem* GrigliaReport::cella(int row, const QString& key, bool create) {
    const int c = colonna(key);
    if (row < 1 || row > rowCount())
        throw RuntimeError::standard(err::SubscriptOutOfRange);
    QTableWidgetItem* it = item(row - 1, c);
    if (!it && create) {
        it = new QTableWidgetItem;
        it->setData(kRuoloFormato, m_cols[static_cast<size_t>(c)].format);
        setItem(row - 1, c, it);
    }
    return it;
}

const QTableWidgetItem* GrigliaReport::cella(int row, const QString& key) const {
    const int c = colonna(key);
    if (row < 1 || row > rowCount())
        throw RuntimeError::standard(err::SubscriptOutOfRange);
    return item(row - 1, c);
}

void GrigliaReport::mostra(QTableWidgetItem& it, int c) {
    const Colonna& col = m_cols[static_cast<size_t>(c)];
    it.setTextAlignment(col.align | Qt::AlignVCenter);
    if (col.check) {
        it.setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        if (!it.data(Qt::CheckStateRole).isValid())
            it.setCheckState(Qt::Unchecked);
    }
    const QVariant v = it.data(kRuoloValore);
    const QString fmt = it.data(kRuoloFormato).toString();
    it.setText(fmt.isEmpty() ? NzStr(v, QString()) : Format(v, fmt));
}

QVariant GrigliaReport::CellValue(int row, const QString& key) const {
    const QTableWidgetItem* it = cella(row, key);
    return it ? it->data(kRuoloValore) : QVariant();
}

void GrigliaReport::SetCellValue(int row, const QString& key, const QVariant& value) {
    QTableWidgetItem* it = cella(row, key, true);
    it->setData(kRuoloValore, value);
    mostra(*it, colonna(key));
}

QString GrigliaReport::CellFormat(int row, const QString& key) const {
    const QTableWidgetItem* it = cella(row, key);
    return it ? it->data(kRuoloFormato).toString() : m_cols[static_cast<size_t>(colonna(key))].format;
}

void GrigliaReport::SetCellFormat(int row, const QString& key, const QString& format) {
    QTableWidgetItem* it = cella(row, key, true);
    it->setData(kRuoloFormato, format);
    mostra(*it, colonna(key));
}

QString GrigliaReport::CellText(int row, const QString& key) const {
    const QTableWidgetItem* it = cella(row, key);
    return it ? it->text() : QString();
}

bool GrigliaReport::CellChecked(int row, const QString& key) const {
    const QTableWidgetItem* it = cella(row, key);
    return it && it->checkState() == Qt::Checked;
}

void GrigliaReport::SetCellChecked(int row, const QString& key, bool checked) {
    cella(row, key, true)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void GrigliaReport::FillFromRecordset(db::Recordset& rs) {
    Clear();
    const int n = rs.fieldCount();
    for (int f = 0; f < n; ++f)
        AddCol(rs.fieldName(f), rs.fieldName(f));
    std::vector<bool> destra(static_cast<size_t>(n), false);
    setUpdatesEnabled(false);
    for (; !rs.eof(); rs.moveNext()) {
        const int r = rowCount();
        setRowCount(r + 1);
        for (int f = 0; f < n; ++f) {
            const QVariant v = rs.value(f);
            auto* it = new QTableWidgetItem;
            it->setData(kRuoloValore, v);
            setItem(r, f, it);
            if (valoreNumerico(v) && !destra[static_cast<size_t>(f)]) {
                destra[static_cast<size_t>(f)] = true;
                m_cols[static_cast<size_t>(f)].align = Qt::AlignRight;
            }
        }
    }
    for (int f = 0; f < n; ++f) {
        if (destra[static_cast<size_t>(f)])
            horizontalHeaderItem(f)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        for (int r = 0; r < rowCount(); ++r)
            mostra(*item(r, f), f);
    }
    setUpdatesEnabled(true);
}

} // namespace bn
