#pragma once

#include <QFont>
#include <QString>

namespace bn {

// The font a printed page draws a face name with. Layouts are written for the
// Windows faces (Arial, Times New Roman, Courier New...), which a Linux
// machine may lack or replace with a wider face, so that texts placed side by
// side run into each other. Each face is drawn with the DejaVu face of its
// kind (always installed), narrowed to the width of the face it stands for,
// and picked by its plain style so that the same page comes out on every
// machine whatever other DejaVu styles are installed. Letters are never
// joined into ligatures: the text of a PDF stays searchable as written.
QFont fontStampa(const QString& face, double points, bool bold = false, bool italic = false,
                 bool underline = false);

} // namespace bn
