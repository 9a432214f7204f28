/*
 * Marks the token cancelled once and signals it; later calls do nothing.
 */
#include "platform/canceltoken.h"

void CancelToken::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    emit cancelled();
}
