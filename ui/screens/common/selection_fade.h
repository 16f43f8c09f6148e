#pragma once

// How strongly each choice of a row of choices (tabs, a period picker) is drawn as selected. A new selection
// fades the old one out and the new one in with one ease-in-out animation; a selection made while a fade still
// runs starts from the weights drawn at that moment, so the row always ends on the latest choice.

#include <QObject>
#include <QString>

#include <map>

class QVariantAnimation;

namespace tc {

// Tab switches and period pickers change over 0.15 s.
inline constexpr int kSelectionFadeMs = 150;

class SelectionFade : public QObject {
    Q_OBJECT
public:
    explicit SelectionFade(int durationMs = kSelectionFadeMs, QObject* parent = nullptr);

    // The selected key (empty: none yet).
    QString selected() const { return selected_; }
    // Selects `key`: over the duration when `animated`, else at once. Selecting the key already selected
    // changes nothing (a running fade towards it goes on).
    void select(const QString& key, bool animated);
    // 0 (drawn as not selected) … 1 (drawn as selected), as drawn now.
    double weight(const QString& key) const;
    bool isRunning() const;
    // Jumps a running fade to its end.
    void finish();
    // The animation (tests drive it with setCurrentTime or finish()).
    QVariantAnimation* animation() const { return animation_; }

signals:
    // The weights changed: redraw.
    void changed();

private:
    QVariantAnimation* animation_;
    QString selected_;
    std::map<QString, double> from_;  // weights when the running fade began (none at rest)
    double progress_ = 1;             // eased progress of the running fade, 1 at rest
};

}  // namespace tc
