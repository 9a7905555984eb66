#include "ui/ui_manager.h"

#include <algorithm>

#include "engine/components.h"
#include "engine/engine.h"
#include "foundation/kx_log.h"
#include "foundation/singleton.h"
#include "ui/ui_focus.h"
#include "ui/ui_prefabs.h"

namespace {

constexpr engine::Vec2 kReferenceResolution{720.0f, 1280.0f};

void Stretch(engine::Node* node) {
    node->anchorMin = {0.0f, 0.0f};
    node->anchorMax = {1.0f, 1.0f};
    node->sizeDelta = {0.0f, 0.0f};
    node->anchoredPosition = {0.0f, 0.0f};
}

}  // namespace

UIManager* UIManager::Create(engine::Node* parent, int sortOrder) {
    if (Exists()) KXLog::Warning("[UI] a second UI manager is made; Instance() keeps the first");
    engine::Engine& engine = engine::Current();
    engine::Canvas* canvas = engine.CreateCanvas("UICanvas", kReferenceResolution, 0.0f, sortOrder);
    engine::Node* root = canvas->node();
    if (parent && parent != engine.Root()) root->SetParent(parent, false);
    engine::Node* fixed = root->AddChild("FixedRoot");
    engine::Node* normal = root->AddChild("NormalRoot");
    engine::Node* popup = root->AddChild("PopupRoot");
    for (engine::Node* layer : {fixed, normal, popup}) Stretch(layer);
    // The layers are set before the component wakes, as a scene would have them.
    auto* manager = root->AddComponent<UIManager>();
    manager->normalRoot = normal;
    manager->fixedRoot = fixed;
    manager->popupRoot = popup;
    manager->uiRoot = root;
    // Tab, the arrows and Enter work the screens without the mouse.
    root->AddComponent<UIFocus>()->manager = manager;
    manager->FitCanvas();
    Adopt(manager);
    return manager;
}

void UIManager::FitCanvas() {
    if (!expandToScreen || !engine::HasCurrent()) return;
    auto* canvas = (uiRoot ? uiRoot : node())->GetComponent<engine::Canvas>();
    if (!canvas) return;
    const engine::Screen& screen = engine::Current().GetScreen();
    const engine::Vec2 size = screen.size();
    const engine::Vec2 reference = canvas->referenceResolution;
    if (size.x <= 0 || size.y <= 0 || reference.x <= 0 || reference.y <= 0) return;
    // Following the height on a relatively wider screen (and the width on a taller one) makes
    // the other side the one that grows.
    const float match = size.x * reference.y >= size.y * reference.x ? 1.0f : 0.0f;
    if (canvas->matchWidthOrHeight == match) return;
    canvas->matchWidthOrHeight = match;
    canvas->Fit(screen);
}

void UIManager::Start() {
    if (!uiRoot) uiRoot = node();
    if (preLoadChildTrans) {
        PreLoad(normalRoot);
        PreLoad(fixedRoot);
        PreLoad(popupRoot);
    }
}

void UIManager::OnDestroy() {
    // The views die with the scene; pointers to them must not outlive it.
    viewDict.clear();
    viewList.clear();
}

void UIManager::PlaySound(std::string_view name) const {
    if (playSound) playSound(name);
}

float UIManager::GameTableWidth() const {
    if (gameTableWidth) return gameTableWidth(isLandscape);
    const engine::Node* root = uiRoot ? uiRoot : node();
    return root->RectSize().x;
}

float UIManager::MaxReferenceScreenSize() const {
    if (maxReferenceScreenSize) return maxReferenceScreenSize();
    const engine::Node* root = uiRoot ? uiRoot : node();
    engine::Vec2 size = root->RectSize();
    return std::max(size.x, size.y);
}

engine::Node* UIManager::LayerFor(UIType type) const {
    switch (type) {
        case UIType::Fixed: return fixedRoot;
        case UIType::PopUp: return popupRoot;
        case UIType::Normal: break;
    }
    return normalRoot;
}

UIView* UIManager::Show(std::string_view fileName, std::any data) {
    const std::string path = "Prefabs/" + std::string(fileName);
    UIView* view = nullptr;
    if (auto found = viewDict.find(path); found != viewDict.end()) {
        view = found->second;
    } else {
        if (!ui::HasPrefab(path)) return nullptr;
        engine::Node* parent = uiRoot ? uiRoot : node();
        engine::Node* created = ui::InstantiatePrefab(path, parent);
        if (!created) {
            KXLog::Error("[UI] show error with: {} can't load", path);
            return nullptr;
        }
        view = created->GetComponent<UIView>();
        if (!view) {
            KXLog::Error("[UI] show error with: {} \"UIView\" script is null", path);
            engine::Destroy(created);
            return nullptr;
        }
        view->AnchorUI();
        viewDict.emplace(path, view);
        try {
            view->Init();
        } catch (const std::exception& e) {
            KXLog::Error("[UI] show error with: {} failed to start ({}); it is not shown", path,
                         e.what());
            viewDict.erase(path);
            engine::Destroy(created);
            return nullptr;
        }
        view->SetLandscape(isLandscape);
    }
    try {
        view->SetData(std::move(data));
        ShowUIView(view);
    } catch (const std::exception& e) {
        // Nothing of a half-shown view may stay behind: not on the back stack, not on screen.
        KXLog::Error("[UI] show error with: {} failed to show ({}); it is put away", path,
                     e.what());
        std::erase(viewList, view);
        view->isActived = false;
        view->node()->SetActive(false);
        try {
            view->OnFocus(false);
        } catch (const std::exception&) {
            // Already reported; the view stays put away.
        }
        return nullptr;
    }
    return view;
}

void UIManager::ShowUIView(UIView* view) {
    if (!view) {
        PopView(view);
        return;
    }
    view->Active();
    view->Refresh();
    PopView(view);
}

void UIManager::PopView(UIView* view) {
    if (!view) {
        KXLog::Error("[UI] view popup is null.");
        return;
    }
    if (view->GetUIType() == UIType::Fixed) return;
    std::erase(viewList, view);
    viewList.push_back(view);
    HideOldViews();
}

void UIManager::HideOldViews() {
    if (viewList.empty()) return;
    UIView* top = viewList.back();
    if (top->GetUIMode() != UIMode::HideOther) return;
    // Hide() may change the list through callbacks; walk a copy.
    std::vector<UIView*> below(viewList.begin(), viewList.end() - 1);
    for (auto it = below.rbegin(); it != below.rend(); ++it)
        if ((*it)->IsActive()) (*it)->Hide();
}

bool UIManager::CloseTop() {
    for (auto it = viewList.rbegin(); it != viewList.rend(); ++it) {
        UIView* view = *it;
        if (!view->IsActive()) continue;
        viewList.erase(std::next(it).base());
        view->Hide();
        return true;
    }
    return false;
}

void UIManager::ChangeUIOrientation(bool landscape) {
    isLandscape = landscape;
    for (auto& [path, view] : viewDict) {
        view->SetLandscape(landscape);
        if (view->IsActive()) view->Layout();
    }
}

void UIManager::PreLoad(engine::Node* layer) {
    if (!layer) return;
    std::vector<engine::Node*> children;
    for (auto& child : layer->children()) children.push_back(child.get());
    for (engine::Node* child : children) {
        UIView* view = child->GetComponent<UIView>();
        if (!view) continue;
        viewDict["Prefabs/" + child->name] = view;
        view->Init();
        view->SetLandscape(isLandscape);
        // Hidden without the closing animation: the scene starts with these views put away.
        child->SetActive(false);
        view->isActived = false;
    }
}

std::string UIManager::UnqualifiedTypeName(const std::type_info& type) {
    std::string name = kx_detail::TypeName(type);
    if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
    return name;
}
