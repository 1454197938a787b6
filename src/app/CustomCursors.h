#pragma once

#include <QString>

#include <vector>

// The program's cursors: each number of the cursor table and the resource it is loaded from.
struct CustomCursorEntry {
    int number;
    QString resource; // name under ":/cursors/"
    int hotX;
    int hotY;
};
const std::vector<CustomCursorEntry> &customCursorEntries();

// Loads every cursor of the table from the resources and installs it under its number; a
// resource that is missing (as "crMySpot" is) removes the number's entry, so the arrow shows.
void LoadCustomCursors();
