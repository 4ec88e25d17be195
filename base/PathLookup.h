#pragma once

#include <QString>

namespace bn {

// File names that different parts of the program spell in different cases
// (Reparto10 and reparto10, TILLBOX2.INI and tillbox2.ini) must meet on a
// file system that tells them apart, as they did where names never differed
// by case. Lookups therefore match the name without regard to case inside
// its folder; a file the system creates keeps the spelling it was given.

// `name` inside `folder`: exactly one "/" between them whether or not the
// folder (a setting, say) ends with one; an empty folder gives the name.
QString unisciPercorso(const QString& folder, const QString& name);
// The folder with its final "/" (an empty text stays empty).
QString conSeparatoreFinale(const QString& folder);

// The path of the file named `name` in `folder`: the exact spelling when it
// exists, else the first entry (in name order) that matches without regard to
// case, else folder + name as given. `folder` may end with "/" or not.
QString trovaFile(const QString& folder, const QString& name);

// The same for a full path: only the last component is matched without
// regard to case.
QString trovaPercorso(const QString& path);

} // namespace bn
