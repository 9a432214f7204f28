import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// The subcategories of one saved category ("/Category2PageLocal"), with the
// number of saved books in each.
Page {
    id: root
    objectName: "category2PageLocal"
    property var routeArgs: ({})
    readonly property string category: routeArgs.category !== undefined && routeArgs.category !== null
                                       ? String(routeArgs.category) : ""
    readonly property alias subcategories: subcategories
    readonly property alias searchBar: searchBar

    background: Rectangle { color: Theme.background }
    header: FancyAppBar { title: root.category }

    LocalSubcategoriesModel {
        id: subcategories
        category: root.category
    }

    Shortcut {
        sequences: ["Ctrl+F"]
        onActivated: searchBar.field.forceActiveFocus()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 12

        SearchBarSmart {
            id: searchBar
            objectName: "category2LocalSearchBar"
            Layout.fillWidth: true
            hint: qsTrId("searchInCategoryHint")
            chips: [qsTrId("sortMostBooks"), qsTrId("sortLeast"), qsTrId("sortAlphabetically")]
            debounceMs: 300
            onChanged: text => subcategories.search(text)
            onChipSelected: label => subcategories.chooseSort(label)
            onClear: subcategories.search("")
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            EmptyState {
                objectName: "subcategoriesLocalEmpty"
                anchors.fill: parent
                visible: subcategories.emptyState === LibraryListState.NothingSaved
                title: qsTrId("noResults")
                subtitle: qsTrId("noResultsHint")
                icon: "folderOpen"
            }

            BookListView {
                id: list
                objectName: "subcategoryLocalList"
                anchors.fill: parent
                visible: subcategories.emptyState !== LibraryListState.NothingSaved
                Accessible.name: root.category
                model: subcategories
                showProgressRow: subcategories.hasMore
                progressMargin: 12
                onScrolled: distance => {
                    if (distance <= 200)
                        subcategories.growOnScroll()
                }
                delegate: CategoryCard {
                    required property int index
                    required property var model
                    objectName: "subcategoryLocalCard_" + index
                    width: ListView.view.width
                    title: model.label
                    countLabel: qsTrId("numberOfBooks")
                    count: model.count
                    onTap: Router.push("/booksByCategory",
                                       {category: root.category, category2: model.label, title: model.label})
                    Keys.onReturnPressed: tap()
                    Keys.onEnterPressed: tap()
                }
            }
        }
    }
}
