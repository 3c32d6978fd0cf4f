/*
 * Builds the category tree from table rows and answers id questions about it. Rows are read in
 * order: a level-0 row opens a top-level node and any other row becomes a child of the last
 * top-level node, so the tree has at most two levels.
 */
#include "rooms/Categories.h"

#include <QSet>

QByteArray CategoryNode::RequestId() const
{
    const qsizetype amp = id.indexOf('&');
    return amp < 0 ? id : id.left(amp);
}

QList<CategoryNode> BuildCategoryTree(const DatTable& rows)
{
    QList<CategoryNode> tree;
    QSet<QByteArray> seen;
    for (const DatRow& row : rows) {
        const QByteArray id = row.fields.value(0).trimmed();
        bool number = false;
        const int level = row.key.trimmed().toInt(&number);
        // A level that is not a number counts as a sub-category.
        const bool top = number && level == 0;
        if (seen.contains(id) || (!top && tree.isEmpty()))
            break;
        seen.insert(id);
        CategoryNode node{id, row.fields.value(1), {}};
        if (top)
            tree.append(std::move(node));
        else
            tree.last().children.append(std::move(node));
    }
    return tree;
}

QList<CategoryNode> LoadCategoryTree(const QString& path)
{
    return BuildCategoryTree(DatFile::DATGetEntries(path, DatProfiles::Category).rows);
}

bool IsRestrictedCategory(const QByteArray& topLevelId)
{
    const qsizetype amp = topLevelId.indexOf('&');
    return (amp < 0 ? topLevelId : topLevelId.left(amp)) == kAdultCategoryId;
}
