#pragma once

class QApplication;

namespace Toolkit {
// Everything the toolkit does to the whole process (event filters, Qt's settings, the
// allocator's policy, accessible interfaces) is done here and nowhere else: once per
// application, before the first window, so that no paint, constructor or worker thread sets
// up anything process-wide. main calls it, and so does each suite's fixture; what each step is
// for is said where it is done.
void install(QApplication& app);
} // namespace Toolkit
