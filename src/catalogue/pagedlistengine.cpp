#include "catalogue/pagedlistengine.h"

PageReadResult readCategoryPage(const CrudResult &result, bool anyFailureIsFailure)
{
    if (result.isFailure())
        return anyFailureIsFailure ? StatusRequest::failure : result.failure();
    const QJsonObject &reply = result.object();
    if (reply.value(QStringLiteral("status")) != QJsonValue(QStringLiteral("success"))
        || !reply.value(QStringLiteral("data")).isArray())
        return StatusRequest::failure;
    return PageReply{reply.value(QStringLiteral("data")).toArray(), {}, {}, {}};
}
