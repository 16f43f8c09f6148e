#include "ui/screens/common/row_alignment.h"

#include <QHBoxLayout>
#include <QWidget>

namespace tc {

void centerRowItems(QWidget* root)
{
    for (QHBoxLayout* row : root->findChildren<QHBoxLayout*>()) {
        for (int i = 0; i < row->count(); ++i) {
            QLayoutItem* item = row->itemAt(i);
            if (item->widget() && !(item->alignment() & Qt::AlignVertical_Mask))
                item->setAlignment(item->alignment() | Qt::AlignVCenter);
        }
        row->invalidate();
    }
}

}  // namespace tc
