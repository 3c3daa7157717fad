#pragma once

#include <QLabel>
#include <QList>
#include <QString>
#include <QWidget>

// The rows the animated list tests show: an id, a height and a text, keyed
// by the id.
namespace animated_list_test {

struct Row {
    int id = 0;
    int height = 24;
    QString text;
    bool operator==(const Row &) const = default;
};

inline QList<Row> rows(int from, int to, int height = 24)
{
    QList<Row> out;
    for (int i = from; i < to; ++i)
        out.append({i, height, QStringLiteral("message %1").arg(i)});
    return out;
}

inline QString rowKey(const Row &row) { return QString::number(row.id); }

// A row as a label of the row's height.
inline QWidget *labelRow(const Row &row)
{
    auto *label = new QLabel(row.text);
    label->setFixedHeight(row.height);
    return label;
}

} // namespace animated_list_test
