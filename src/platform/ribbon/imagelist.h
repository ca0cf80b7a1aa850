#pragma once
// An image list: pictures addressed by a 1-based number.
#include <QHash>
#include <QIcon>

class ImageList {
public:
    void setBild(int nummer, const QIcon& bild) { m_bilder.insert(nummer, bild); }
    // The picture of that number; a null icon for 0 or an unknown number.
    QIcon Bild(int nummer) const { return m_bilder.value(nummer); }
    bool hat(int nummer) const { return m_bilder.contains(nummer); }
    int Count() const { return int(m_bilder.size()); }

private:
    QHash<int, QIcon> m_bilder;
};

// The command bar's pictures under the numbers its buttons use.
ImageList KommandoBilder();
