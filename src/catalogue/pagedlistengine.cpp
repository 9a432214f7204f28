/*
 * Turns a catalogue server reply into a PageReadResult: the status to show for a failed or
 * unusable reply, or a PageReply with records or a cursor.
 */
#include "catalogue/pagedlistengine.h"

PageReadResult readCategoryPage(const CrudResult &result, bool anyFailureIsFailure)
{
    if (result.isFailure())
        return anyFailureIsFailure ? StatusRequest::failure : result.failure();
    const QJsonObject &reply = result.object();
    if (reply.value(QStringLiteral("status")) != QJsonValue(QStringLiteral("success"))
        || !reply.value(QStringLiteral("data")).isArray())
        return StatusRequest::failure;
    // A category page carries no cursor and no hasMore, so the engine judges further pages by
    // whether a full page arrived.
    return PageReply{reply.value(QStringLiteral("data")).toArray(), {}, {}, {}};
}

PageReadResult readBookPageHead(const CrudResult &result)
{
    if (result.isFailure())
        return result.failure();
    const QJsonObject &reply = result.object();
    if (reply.value(QLatin1String("status")) != QLatin1String("success"))
        return StatusRequest::failure;
    PageReply page;
    const QJsonValue next = reply.value(QLatin1String("nextLastID"));
    // Only an integral JSON number is taken: 40 gives 40, while 40.5 or a string leaves the cursor
    // unset.
    if (next.isDouble() && next.toDouble() == double(next.toInteger()))
        page.nextLastId = next.toInteger();
    return page;
}
