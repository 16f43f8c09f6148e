#pragma once

// The profiles screen: the four built-in and the custom usage profiles with their attention preview, the
// current profile's details with clone, edit and delete, and how profiles work. Changes go through the
// profile manager; the custom profile editor opens as a window-modal sheet.

#include "ui/screens/common/screen_environment.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/profiles/profiles_model.h"

#include <QPointer>

#include <memory>

namespace tc {

class CustomProfileEditor;
class DSText;
class ProfileDetailsView;
class ProfileRow;

class ProfilesView : public ScreenPage {
    Q_OBJECT
public:
    explicit ProfilesView(ScreenEnvironment env, QWidget* parent = nullptr);
    // For tests: the analysis behind the attention badges.
    void setAnalyzer(profiles::Analyzer analyze);

    ProfileRow* row(const QString& id) const;
    std::size_t rowCount() const;
    ProfileDetailsView* details() const { return details_; }
    // The editor sheet while it is open.
    CustomProfileEditor* editor() const;
    ScreenBox* cloneButton() const { return clone_; }
    ScreenBox* editButton() const { return edit_; }
    ScreenBox* deleteButton() const { return delete_; }

    // Opens the editor on the custom profile `id` (the row pencil and the header's edit).
    void openEditor(const QString& id);

protected:
    void refresh() override;

private:
    QWidget* makeHeader();
    QWidget* makeList();
    QWidget* makeCurrent();
    QWidget* makeHowItWorks();
    void cloneCurrent();
    void deleteCurrent();

    ScreenEnvironment env_;
    profiles::Analyzer analyze_;
    std::unique_ptr<KeyedRows<QString, ProfileRow>> rows_;
    ProfileDetailsView* details_ = nullptr;
    ScreenBox* clone_ = nullptr;
    ScreenBox* edit_ = nullptr;
    ScreenBox* delete_ = nullptr;
    QPointer<CustomProfileEditor> editor_;
};

}  // namespace tc
