#include "imagelist.h"

// The command bar's pictures come from the program's resources: each number
// has a 32 x 32 picture ":/icons/<nr>.png" and its 64 x 64 twin "<nr>@2x.png",
// which QIcon picks up by itself for screens with a higher pixel ratio.
ImageList KommandoBilder() {
    ImageList liste;
    for (int nummer : {1, 8, 15, 20, 35, 36, 58, 59, 60})
        liste.setBild(nummer, QIcon(QStringLiteral(":/icons/%1.png").arg(nummer)));
    return liste;
}
