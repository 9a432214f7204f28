/*
 * Resolves category and subcategory names from ids given as text. It asks the catalogue's list
 * endpoints for the page that starts at each id and caches every usable name on that page. names()
 * looks up the category first, then the subcategory only when both ids parse, passing the category
 * id so the subcategory page is scoped to it. Failed requests are logged and leave the id's text
 * as the label. After each await, the code checks that the lookup object still exists before
 * touching its members.
 */
#include "catalogue/categorynamelookup.h"

#include "catalogue/catalogueforms.h"
#include "catalogue/category2model.h"
#include "catalogue/categorymodel.h"
#include "catalogue/crud.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcNames, "qalmor.catalogue")

namespace {

// Enough to take the neighbours of the wanted id into the cache as well.
const QString pageSize = QStringLiteral("12");

// An id as the search results carry it, when it is a positive decimal number.
std::optional<qint64> parseId(const QString &text)
{
    bool ok = false;
    // The round trip rejects anything but canonical positive decimals. "42" gives 42. "042", "+5",
    // "0", "-3" and "" all give nullopt.
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id <= 0 || text != QString::number(id))
        return std::nullopt;
    return id;
}

void logKeptId(const char *what, qint64 id, const QString &reason)
{
    qCInfo(lcNames) << what << id << "keeps its id as its label:" << reason;
}

QString failureText(const CrudResult &result)
{
    if (result.isFailure())
        return QStringLiteral("the request failed (status %1)").arg(int(result.failure()));
    return QStringLiteral("the server did not answer success");
}

// The pages that start at an id (built outside the coroutines: g++ 12 rejects
// braced lists inside them).
FormFields categoryPageAt(qint64 id)
{
    // Example: for id 30 this sends limit "12" and lastID "29", so the page begins at the wanted
    // id.
    return {{QStringLiteral("limit"), pageSize}, {QStringLiteral("lastID"), QString::number(id - 1)}};
}

FormFields subcategoryPageAt(qint64 categoryId, qint64 id)
{
    return {{QStringLiteral("cate"), QString::number(categoryId)},
            {QStringLiteral("limit"), pageSize},
            {QStringLiteral("lastID"), QString::number(id - 1)}};
}

bool usableName(const std::optional<QString> &name)
{
    // A name that is absent or only whitespace is not cached, so that id falls back to its text.
    return name && !name->trimmed().isEmpty();
}

} // namespace

CategoryNameLookup::CategoryNameLookup(Crud &crud, QObject *parent)
    : QObject(parent)
    , m_crud(crud)
{
}

void CategoryNameLookup::clearCache()
{
    m_categories.clear();
    m_subcategories.clear();
}

QCoro::Task<CategoryNameLookup::Names> CategoryNameLookup::names(QString categoryId, QString subcategoryId)
{
    Names names{categoryId, subcategoryId};
    const std::optional<qint64> category = parseId(categoryId);
    const std::optional<qint64> subcategory = parseId(subcategoryId);
    QPointer<CategoryNameLookup> self(this);
    // The subcategory needs the category too: its request is scoped by the category id.
    if (category) {
        const QString name = co_await categoryName(*category);
        // If the lookup was destroyed while waiting, the names gathered so far are returned
        // without touching members.
        if (!self)
            co_return names;
        // An empty result means not found or failed, so the id's text stays.
        if (!name.isEmpty())
            names.category = name;
    }
    if (category && subcategory) {
        const QString name = co_await subcategoryName(*category, *subcategory);
        if (!self)
            co_return names;
        if (!name.isEmpty())
            names.category2 = name;
    }
    co_return names;
}

QCoro::Task<QString> CategoryNameLookup::categoryName(qint64 id)
{
    // Only found names are cached. An id the server page lacked is requested again on each lookup.
    if (const auto cached = m_categories.constFind(id); cached != m_categories.constEnd())
        co_return *cached;
    QPointer<CategoryNameLookup> self(this);
    const CrudResult result = co_await m_crud.postData(
        m_crud.apiUrl(CatalogueForms::categoriesPath), categoryPageAt(id));
    if (!self)
        co_return QString();
    // A reply counts only if the request did not fail and its status field is exactly "success".
    if (result.isFailure()
        || result.object().value(QStringLiteral("status")).toString() != QLatin1String("success")) {
        logKeptId("category", id, failureText(result));
        co_return QString();
    }
    // Every usable name on the page is cached, not just the wanted one, so a neighbouring id later
    // needs no request.
    for (const QJsonValue &item : result.object().value(QStringLiteral("data")).toArray()) {
        const CategoryModel category = CategoryModel::fromJson(item.toObject());
        if (category.id && usableName(category.category))
            m_categories.insert(*category.id, *category.category);
    }
    // value() gives "" when the page did not contain the id.
    co_return m_categories.value(id);
}

QCoro::Task<QString> CategoryNameLookup::subcategoryName(qint64 categoryId, qint64 id)
{
    // The cache is keyed by subcategory id alone: a hit is returned whichever categoryId is asked.
    if (const auto cached = m_subcategories.constFind(id); cached != m_subcategories.constEnd())
        co_return *cached;
    QPointer<CategoryNameLookup> self(this);
    const CrudResult result = co_await m_crud.postData(
        m_crud.apiUrl(CatalogueForms::categories2Path), subcategoryPageAt(categoryId, id));
    if (!self)
        co_return QString();
    if (result.isFailure()
        || result.object().value(QStringLiteral("status")).toString() != QLatin1String("success")) {
        logKeptId("subcategory", id, failureText(result));
        co_return QString();
    }
    for (const QJsonValue &item : result.object().value(QStringLiteral("data")).toArray()) {
        const Category2Model subcategory = Category2Model::fromJson(item.toObject());
        // Only subcategories of the asked category: another category's page is no answer.
        if (subcategory.cate2_id && usableName(subcategory.cate2_name)
            && subcategory.cate2_cate1.value_or(categoryId) == categoryId)
            m_subcategories.insert(*subcategory.cate2_id, *subcategory.cate2_name);
    }
    co_return m_subcategories.value(id);
}
