import QtQuick
import QtQuick.Controls
import Qalmor

// My Library's second tab: the categories of the personal library. (The
// online category list is CategoryPage.qml; this is its local counterpart.)
Item {
    id: root
    objectName: "localCategoryPage"
    property string query
    property string sortChoice
    readonly property alias categories: categories
    readonly property alias list: list

    LocalCategoriesModel {
        id: categories
        query: root.query
        sortChoice: root.sortChoice
    }

    // Fixed in Arabic in every language.
    Label {
        textFormat: Text.PlainText
        objectName: "noSavedCategories"
        anchors.centerIn: parent
        visible: categories.emptyState === LibraryListState.NothingSaved
        text: "لا توجد كتب محفوظة بعد"
        horizontalAlignment: Text.AlignHCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    EmptyState {
        objectName: "localCategoriesNoResults"
        anchors.fill: parent
        visible: categories.emptyState === LibraryListState.NothingFound
        title: qsTrId("noResults")
        subtitle: qsTrId("noResultsHint")
        icon: "searchOff"
    }

    BookListView {
        id: list
        objectName: "localCategoryList"
        anchors.fill: parent
        anchors.topMargin: 12
        visible: categories.emptyState === LibraryListState.NotEmpty
        Accessible.name: qsTrId("category")
        model: categories
        showProgressRow: categories.hasMore
        progressMargin: 12
        onScrolled: distance => {
            if (distance <= 200)
                categories.growOnScroll()
        }
        delegate: CategoryCard {
            required property int index
            required property var model
            readonly property string label: model.category !== undefined && model.category !== null
                                            ? model.category : model.categoryKey
            objectName: "localCategoryCard_" + index
            width: ListView.view.width
            title: model.category !== undefined && model.category !== null ? model.category : qsTrId("category")
            countLabel: qsTrId("numberOfCategories")
            count: model.count
            onTap: Router.push("/Category2PageLocal", {category: label})
            Keys.onReturnPressed: tap()
            Keys.onEnterPressed: tap()
        }
    }
}
