#pragma once

#include <ostream>

#include <QRect>
#include <QSize>
#include <QString>

// Readable failure messages for the Qt values the window tests compare.
// GoogleTest finds these by argument-dependent lookup.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << "QRect(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x "
         << rect.height() << ")";
}

inline void PrintTo(const QSize& size, std::ostream* out)
{
    *out << "QSize(" << size.width() << " x " << size.height() << ")";
}
