/*
 * Records each widget text's source in a dynamic Qt property named after its role, with the item
 * index for Item. It is read back only while the current translation of that source still equals
 * the shown text. Otherwise the source tables are asked, and the first of several sources is
 * taken.
 */
#include "shell/ui/UTextSource.h"

#include "model/ULocalization.h"
#include "model/USourceTexts.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QVariant>
#include <QWidget>

namespace qm {

namespace {

QByteArray PropertyName(TTextRole ARole, int AIndex)
{
    static const char* const names[] = {"qmSourceText", "qmSourceHint", "qmSourcePrompt", "qmSourceTitle", "qmSourceItem"};
    QByteArray name = names[static_cast<int>(ARole)];
    // Only Item appends the index; item 3 gives "qmSourceItem3". The other roles ignore AIndex.
    if (ARole == TTextRole::Item) name += QByteArray::number(AIndex);
    return name;
}

} // namespace

void KeepTextSource(QObject* AObject, TTextRole ARole, const std::string& ASource, int AIndex)
{
    // Overwrites any source kept before for the same role and index.
    AObject->setProperty(PropertyName(ARole, AIndex).constData(), QString::fromStdString(ASource));
}

// The kept source of AShown, or empty when none is kept or AShown is no longer its translation.
std::string KeptSource(const QObject* AObject, TTextRole ARole, const QString& AShown, int AIndex)
{
    const QVariant kept = AObject->property(PropertyName(ARole, AIndex).constData());
    if (!kept.isValid()) return {};
    const std::string source = kept.toString().toStdString();
    // A stale kept source, whose translation differs from what is shown, counts as none.
    return QString::fromStdString(Translate(source)) == AShown ? source : std::string();
}

std::string TextSourceOf(const QObject* AObject, TTextRole ARole, const QString& AShown, int AIndex)
{
    if (std::string kept = KeptSource(AObject, ARole, AShown, AIndex); !kept.empty()) return kept;
    const std::string shown = AShown.toStdString();
    const std::vector<std::string> sources = SourcesOf(shown);
    // When the tables know no source, the shown text itself is returned.
    return sources.empty() ? shown : sources.front();
}

bool TextSourceKnown(const QObject* AObject, TTextRole ARole, const QString& AShown, int AIndex)
{
    // With zero or one table source the answer is certain; two or more make it ambiguous.
    return !KeptSource(AObject, ARole, AShown, AIndex).empty() || SourcesOf(AShown.toStdString()).size() <= 1;
}

void ShowTranslated(QWidget* AWidget, const std::string& ASource)
{
    const QString text = QString::fromStdString(Translate(ASource));
    // Widgets of other types get no text, but their source is still kept.
    if (auto* label = qobject_cast<QLabel*>(AWidget)) label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(AWidget)) button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(AWidget)) group->setTitle(text);
    KeepTextSource(AWidget, TTextRole::Text, ASource);
}

void ShowTranslatedHint(QWidget* AWidget, const std::string& ASource)
{
    AWidget->setToolTip(QString::fromStdString(Translate(ASource)));
    KeepTextSource(AWidget, TTextRole::Hint, ASource);
}

} // namespace qm
