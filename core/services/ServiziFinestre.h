#pragma once

#include <QString>

class QWidget;

namespace bn {

// Attesa: waits the given hundredths of a second while window events keep
// running (timers, device events and clicks arrive meanwhile); the wait
// ends on time across midnight; 0 or less returns at once.
void Attesa(float centesimi);

// RinfrescaForm: for displays that need it (gDisplayRefresh), hides the
// window and shows it again, gives every visible owner-drawn button type 2
// and redraws every visible control. Does nothing while a redraw is running.
// A dialog running modally is redrawn without being hidden, since hiding it
// would end its modal run.
void RinfrescaForm(QWidget& finestra);

// Makes SbloccaForm use RinfrescaForm; start-up calls it once.
void InstallaRinfrescaForm();

// TipoTerminale: the kind of handheld terminal, TERMINALE/TERMINALE of the
// main INI file as written ("PN" by default, or "ANDROID").
QString TipoTerminale();

} // namespace bn
