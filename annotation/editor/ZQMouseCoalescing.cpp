/*
 * Reads and writes one application-wide Qt attribute; passing the returned value back in restores
 * the state found before the change.
 */
#include "annotation/editor/ZQMouseCoalescing.h"

#include <QCoreApplication>

namespace quillray {

bool ZQSetMouseCoalescingEnabled(bool enabled)
{
    const bool previous = ZQIsMouseCoalescingEnabled();
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, enabled);
    return previous;
}

bool ZQIsMouseCoalescingEnabled()
{
    return QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents);
}

} // namespace quillray
