#pragma once
// The room categories: the service's thirteen top-level categories, and the category tree the
// room list window and the create-room dialog show, built from the shipped "catlist.dat" (one line
// per category: level ";" id ";" name; level 0 is a top-level category, any other a sub-category
// of the top-level line above it).

#include "storage/DatFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

struct BuiltInCategory {
    QByteArrayView id;
    QByteArrayView name;
};
inline constexpr BuiltInCategory kBuiltInCategories[] = {
    {"5100608", "Adult Vovu Rooms"},
    {"2715964", "Arts and Entertainment"},
    {"2716004", "Computers and Science"},
    {"2715972", "General Vovu"},
    {"12809732", "Health and Family"},
    {"12809419", "Hobbies and Interests"},
    {"2715975", "News and Business"},
    {"2715982", "Regional"},
    {"2715996", "Romance"},
    {"2716011", "Society and Culture"},
    {"2716020", "Sports and Recreation"},
    {"2716095", "Teen"},
    {"20377088", "Voice Vovu"},
};
// The restricted category: it and its sub-categories open only after the parental warning.
inline constexpr QByteArrayView kAdultCategoryId = "5100608";

struct CategoryNode {
    QByteArray id; // the node's tag: the service's number, perhaps followed by "&" and more
    QByteArray name;
    QList<CategoryNode> children;

    // The number the room-list pages are asked for: the tag cut before its first "&".
    QByteArray RequestId() const;
};

// The tree of the file's rows. A repeated id, or a sub-category before any top-level line, ends
// the tree at that line; the nodes before it stay.
QList<CategoryNode> BuildCategoryTree(const DatTable& rows);
// Reads "catlist.dat" (a missing file is created empty and gives an empty tree).
QList<CategoryNode> LoadCategoryTree(const QString& path);

// Whether opening a category needs the parental warning: the restricted category itself or one of
// its sub-categories, decided by id, never by the name shown.
bool IsRestrictedCategory(const QByteArray& topLevelId);
