#pragma once
// A host window for screenshots of bound views: it owns the sample document, its history and
// tool context, binds views to them and unbinds every view before they go.

#include <QWidget>

#include <cstdint>

#include "model/UHistory.h"
#include "model/USpriteDocument.h"
#include "shell/UTheme.h"
#include "tools/UToolContext.h"
#include "views/UBoundView.h"

namespace qm {

class TBoundViewsHost : public QWidget {
public:
    TBoundViewsHost(const IThemePtr& ATheme, TDocumentKind AKind, int32_t AWidth, int32_t AHeight,
                    int64_t AHistoryBytes)
        : Document(AKind, AWidth, AHeight), History(AHistoryBytes), Context(&History), Theme(ATheme)
    {
    }
    ~TBoundViewsHost() override
    {
        for (TBoundView* view : findChildren<TBoundView*>()) {
            view->SetDocument(nullptr);
            view->SetContext(nullptr);
            view->SetTheme(nullptr);
        }
    }
    template <typename TView>
    TView* Bind(TView* AView)
    {
        AView->SetDocument(&Document);
        AView->SetContext(&Context);
        AView->SetTheme(Theme);
        return AView;
    }

    TSpriteDocument Document;
    THistory History;
    TToolContext Context;
    IThemePtr Theme;
};

} // namespace qm
