#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// How assistive technologies see a CardGridView: a list whose children are its cards, each
// named after its title, described by its other texts, and pressed as a click or Enter would
// press it. A QAccessible factory (Toolkit::install installs it).
QAccessibleInterface* cardGridAccessible(const QString& className, QObject* object);
