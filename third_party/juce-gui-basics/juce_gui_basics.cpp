/*
  ==============================================================================

   This file is part of the JUCE library.
   Copyright (c) 2022 - Raw Material Software Limited

   JUCE is an open source library subject to commercial or open-source
   licensing.

   By using JUCE, you agree to the terms of both the JUCE 7 End-User License
   Agreement and JUCE Privacy Policy.

   End User License Agreement: www.juce.com/juce-7-licence
   Privacy Policy: www.juce.com/juce-privacy-policy

   Or: You may also use this code under the terms of the GPL v3 (see
   www.gnu.org/licenses).

   JUCE IS PROVIDED "AS IS" WITHOUT ANY WARRANTY, AND ALL WARRANTIES, WHETHER
   EXPRESSED OR IMPLIED, INCLUDING MERCHANTABILITY AND FITNESS FOR PURPOSE, ARE
   DISCLAIMED.

  ==============================================================================
*/

// KW-ORVIK2: the framework's juce_gui_basics module, compiled from here so that its Linux window
// peer and X window system are our copies (see juce_linux_Windowing.cpp and
// juce_linux_XWindowSystem.cpp beside this file). Everything else is the framework's own file,
// included in the framework's order.

#ifdef JUCE_GUI_BASICS_H_INCLUDED
 /* When you add this cpp file to your project, you mustn't include it in a file where you've
    already included any other headers - just put it inside a file on its own, possibly with your config
    flags preceding it, but don't include anything else. That also includes avoiding any automatic prefix
    header files that the compiler may be using.
 */
 #error "Incorrect use of JUCE cpp file"
#endif

// Defined empty before any framework header is read, so each later use of this macro in the
// included headers expands to nothing; moved below the module header include, it would come too
// late for the headers it is meant for.
#define NS_FORMAT_FUNCTION(F,A) // To avoid spurious warnings from GCC

// These switches have to be set before the module header below is read: that header and the
// headers it pulls in decide from them which platform helpers to bring in, and the framework's
// .cpp files included further down compile against those helpers.
#define JUCE_CORE_INCLUDE_OBJC_HELPERS 1
#define JUCE_CORE_INCLUDE_COM_SMART_PTR 1
#define JUCE_CORE_INCLUDE_JNI_HELPERS 1
#define JUCE_CORE_INCLUDE_NATIVE_HEADERS 1
#define JUCE_EVENTS_INCLUDE_WIN32_MESSAGE_WINDOW 1
#define JUCE_GRAPHICS_INCLUDE_COREGRAPHICS_HELPERS 1
// The X headers this switch brings in are the ones the Linux window peer and X window system,
// included further down from this directory, compile against.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
// The DPI awareness setter declared through this switch needs a body on every platform; off
// Windows its constructor and destructor get empty ones at the end of this file.
#define JUCE_GUI_BASICS_INCLUDE_SCOPED_THREAD_DPI_AWARENESS_SETTER 1

#include <juce_gui_basics/juce_gui_basics.h>

// This file, juce_linux_Windowing.cpp and juce_linux_XWindowSystem.cpp are JUCE 7.0.5's with the
// changes kept beside them as patches (tests/framework checks that nothing else differs); another
// release's files may differ anywhere.
#if JUCE_MAJOR_VERSION != 7 || JUCE_MINOR_VERSION != 0 || JUCE_BUILDNUMBER != 5
 #error "third_party/juce-gui-basics holds changed copies of JUCE 7.0.5's juce_gui_basics.cpp, juce_linux_Windowing.cpp and juce_linux_XWindowSystem.cpp. For this JUCE release, make them again from its own files with the changes in the .patch files beside them."
#endif

#include <cctype>

//==============================================================================
#if JUCE_MAC
 #import <WebKit/WebKit.h>
 #import <IOKit/pwr_mgt/IOPMLib.h>
 #import <MetalKit/MetalKit.h>

#elif JUCE_IOS
 #if JUCE_PUSH_NOTIFICATIONS
  #import <UserNotifications/UserNotifications.h>
 #endif

 #import <MetalKit/MetalKit.h>
 #import <UIKit/UIActivityViewController.h>

//==============================================================================
#elif JUCE_WINDOWS
 #include <windowsx.h>
 #include <vfw.h>
 #include <commdlg.h>
 #include <commctrl.h>
 #include <sapi.h>
 #include <dxgi.h>

 #if JUCE_MINGW
  // Some MinGW headers use 'new' as a parameter name
  JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wkeyword-macro")
  #define new new_
  JUCE_END_IGNORE_WARNINGS_GCC_LIKE
 #endif

 #include <uiautomation.h>

 #undef new

 #if JUCE_WEB_BROWSER
  #include <exdisp.h>
  #include <exdispid.h>
 #endif

 #if JUCE_MINGW
  #include <imm.h>
 #elif ! JUCE_DONT_AUTOLINK_TO_WIN32_LIBRARIES
  #pragma comment(lib, "vfw32.lib")
  #pragma comment(lib, "imm32.lib")
  #pragma comment(lib, "comctl32.lib")
  #pragma comment(lib, "dxgi.lib")

  #if JUCE_OPENGL
   #pragma comment(lib, "OpenGL32.Lib")
   #pragma comment(lib, "GlU32.Lib")
  #endif

  #if JUCE_DIRECT2D
   #pragma comment (lib, "Dwrite.lib")
   #pragma comment (lib, "D2d1.lib")
  #endif
 #endif
#endif

//==============================================================================
#define JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED_OR_OFFSCREEN \
    jassert ((MessageManager::getInstanceWithoutCreating() != nullptr \
               && MessageManager::getInstanceWithoutCreating()->currentThreadHasLockedMessageManager()) \
              || getPeer() == nullptr);

namespace juce
{
    // Declared ahead of the framework's included sources so that any of them can call it before
    // its definition is reached in this unit.
    bool juce_areThereAnyAlwaysOnTopWindows();

    // Declared for every platform; only builds other than Windows give it a body right below, so
    // the foreground test further down depends on it only on Windows.
    bool isEmbeddedInForegroundProcess (Component* c);

   #if ! JUCE_WINDOWS
    // Off Windows this answers false for any component, null included, so
    // isForegroundOrEmbeddedProcess reduces to Process::isForegroundProcess.
    bool isEmbeddedInForegroundProcess (Component*) { return false; }
   #endif

    /*  Returns true if this process is in the foreground, or if the viewComponent
        is embedded into a window owned by the foreground process.
    */
    static bool isForegroundOrEmbeddedProcess (Component* viewComponent)
    {
        // The || stops at the first true: when the process is in the foreground, the embedding
        // check is never made and viewComponent is not looked at.
        return Process::isForegroundProcess() || isEmbeddedInForegroundProcess (viewComponent);
    }

    // Its body sits at the end of this file: on Windows it asks the system's virtual desktop
    // manager, on other platforms it answers true for every window.
    bool isWindowOnCurrentVirtualDesktop (void*);

    // What a custom mouse cursor is built from: its scaled image, and the point within that image
    // that stands for the pointer's position.
    struct CustomMouseCursorInfo
    {
        // Kept as a ScaledImage, so the image carries its own scale along with its pixels.
        ScaledImage image;
        // The cursor's hotspot, kept beside the image it belongs to.
        Point<int> hotspot;
    };

    // Walks up the accessibility tree from handler and returns the first handler whose getter fn
    // gives non-null, or null once the walk passes the root. Example: if the handler's own getter
    // returns null but its parent's returns an interface, the parent is returned and the
    // grandparent is never asked. Each step recurses once, so the depth of the calls equals the
    // depth of the handler in the tree.
    template <typename MemberFn>
    static const AccessibilityHandler* getEnclosingHandlerWithInterface (const AccessibilityHandler* handler, MemberFn fn)
    {
        // Ends the walk after the root, whose parent is null, and also answers null when the
        // caller passes no handler at all.
        if (handler == nullptr)
            return nullptr;

        // fn is a pointer to a member taking no arguments, called on a const handler, so it has to
        // be a const member; any non-null result counts as a match.
        if ((handler->*fn)() != nullptr)
            return handler;

        // The walk goes on from the parent, so a handler that has no such interface of its own
        // hands the question to its enclosing handlers in order.
        return getEnclosingHandlerWithInterface (handler->getParent(), fn);
    }
} // namespace juce

#include <juce_gui_basics/mouse/juce_PointerState.h>

#include <juce_gui_basics/accessibility/juce_AccessibilityHandler.cpp>
#include <juce_gui_basics/components/juce_Component.cpp>
#include <juce_gui_basics/components/juce_ComponentListener.cpp>
#include <juce_gui_basics/components/juce_FocusTraverser.cpp>
#include <juce_gui_basics/mouse/juce_MouseInputSource.cpp>
#include <juce_gui_basics/desktop/juce_Displays.cpp>
#include <juce_gui_basics/desktop/juce_Desktop.cpp>
#include <juce_gui_basics/components/juce_ModalComponentManager.cpp>
#include <juce_gui_basics/mouse/juce_ComponentDragger.cpp>
#include <juce_gui_basics/mouse/juce_DragAndDropContainer.cpp>
#include <juce_gui_basics/mouse/juce_MouseEvent.cpp>
#include <juce_gui_basics/mouse/juce_MouseInactivityDetector.cpp>
#include <juce_gui_basics/mouse/juce_MouseListener.cpp>
#include <juce_gui_basics/keyboard/juce_CaretComponent.cpp>
#include <juce_gui_basics/keyboard/juce_KeyboardFocusTraverser.cpp>
#include <juce_gui_basics/keyboard/juce_KeyListener.cpp>
#include <juce_gui_basics/keyboard/juce_KeyPress.cpp>
#include <juce_gui_basics/keyboard/juce_ModifierKeys.cpp>
#include <juce_gui_basics/buttons/juce_ArrowButton.cpp>
#include <juce_gui_basics/buttons/juce_Button.cpp>
#include <juce_gui_basics/buttons/juce_DrawableButton.cpp>
#include <juce_gui_basics/buttons/juce_HyperlinkButton.cpp>
#include <juce_gui_basics/buttons/juce_ImageButton.cpp>
#include <juce_gui_basics/buttons/juce_ShapeButton.cpp>
#include <juce_gui_basics/buttons/juce_TextButton.cpp>
#include <juce_gui_basics/buttons/juce_ToggleButton.cpp>
#include <juce_gui_basics/buttons/juce_ToolbarButton.cpp>
#include <juce_gui_basics/drawables/juce_Drawable.cpp>
#include <juce_gui_basics/drawables/juce_DrawableComposite.cpp>
#include <juce_gui_basics/drawables/juce_DrawableImage.cpp>
#include <juce_gui_basics/drawables/juce_DrawablePath.cpp>
#include <juce_gui_basics/drawables/juce_DrawableRectangle.cpp>
#include <juce_gui_basics/drawables/juce_DrawableShape.cpp>
#include <juce_gui_basics/drawables/juce_DrawableText.cpp>
#include <juce_gui_basics/drawables/juce_SVGParser.cpp>
#include <juce_gui_basics/filebrowser/juce_DirectoryContentsDisplayComponent.cpp>
#include <juce_gui_basics/filebrowser/juce_DirectoryContentsList.cpp>
#include <juce_gui_basics/filebrowser/juce_FileBrowserComponent.cpp>
#include <juce_gui_basics/filebrowser/juce_FileChooser.cpp>
#include <juce_gui_basics/filebrowser/juce_FileChooserDialogBox.cpp>
#include <juce_gui_basics/filebrowser/juce_FileListComponent.cpp>
#include <juce_gui_basics/filebrowser/juce_FilenameComponent.cpp>
#include <juce_gui_basics/filebrowser/juce_FileSearchPathListComponent.cpp>
#include <juce_gui_basics/filebrowser/juce_FileTreeComponent.cpp>
#include <juce_gui_basics/filebrowser/juce_ImagePreviewComponent.cpp>
#include <juce_gui_basics/filebrowser/juce_ContentSharer.cpp>
#include <juce_gui_basics/layout/juce_ComponentAnimator.cpp>
#include <juce_gui_basics/layout/juce_ComponentBoundsConstrainer.cpp>
#include <juce_gui_basics/layout/juce_ComponentBuilder.cpp>
#include <juce_gui_basics/layout/juce_ComponentMovementWatcher.cpp>
#include <juce_gui_basics/layout/juce_ConcertinaPanel.cpp>
#include <juce_gui_basics/layout/juce_GroupComponent.cpp>
#include <juce_gui_basics/layout/juce_MultiDocumentPanel.cpp>
#include <juce_gui_basics/layout/juce_ResizableBorderComponent.cpp>
#include <juce_gui_basics/layout/juce_ResizableCornerComponent.cpp>
#include <juce_gui_basics/layout/juce_ResizableEdgeComponent.cpp>
#include <juce_gui_basics/layout/juce_ScrollBar.cpp>
#include <juce_gui_basics/layout/juce_SidePanel.cpp>
#include <juce_gui_basics/layout/juce_StretchableLayoutManager.cpp>
#include <juce_gui_basics/layout/juce_StretchableLayoutResizerBar.cpp>
#include <juce_gui_basics/layout/juce_StretchableObjectResizer.cpp>
#include <juce_gui_basics/layout/juce_TabbedButtonBar.cpp>
#include <juce_gui_basics/layout/juce_TabbedComponent.cpp>
#include <juce_gui_basics/layout/juce_Viewport.cpp>
#include <juce_gui_basics/lookandfeel/juce_LookAndFeel.cpp>
#include <juce_gui_basics/lookandfeel/juce_LookAndFeel_V2.cpp>
#include <juce_gui_basics/lookandfeel/juce_LookAndFeel_V1.cpp>
#include <juce_gui_basics/lookandfeel/juce_LookAndFeel_V3.cpp>
#include <juce_gui_basics/lookandfeel/juce_LookAndFeel_V4.cpp>
#include <juce_gui_basics/menus/juce_MenuBarComponent.cpp>
#include <juce_gui_basics/menus/juce_BurgerMenuComponent.cpp>
#include <juce_gui_basics/menus/juce_MenuBarModel.cpp>
#include <juce_gui_basics/menus/juce_PopupMenu.cpp>
#include <juce_gui_basics/positioning/juce_MarkerList.cpp>
#include <juce_gui_basics/positioning/juce_RelativeCoordinate.cpp>
#include <juce_gui_basics/positioning/juce_RelativeCoordinatePositioner.cpp>
#include <juce_gui_basics/positioning/juce_RelativeParallelogram.cpp>
#include <juce_gui_basics/positioning/juce_RelativePoint.cpp>
#include <juce_gui_basics/positioning/juce_RelativePointPath.cpp>
#include <juce_gui_basics/positioning/juce_RelativeRectangle.cpp>
#include <juce_gui_basics/properties/juce_BooleanPropertyComponent.cpp>
#include <juce_gui_basics/properties/juce_ButtonPropertyComponent.cpp>
#include <juce_gui_basics/properties/juce_ChoicePropertyComponent.cpp>
#include <juce_gui_basics/properties/juce_PropertyComponent.cpp>
#include <juce_gui_basics/properties/juce_PropertyPanel.cpp>
#include <juce_gui_basics/properties/juce_SliderPropertyComponent.cpp>
#include <juce_gui_basics/properties/juce_TextPropertyComponent.cpp>
#include <juce_gui_basics/properties/juce_MultiChoicePropertyComponent.cpp>
#include <juce_gui_basics/widgets/juce_ComboBox.cpp>
#include <juce_gui_basics/widgets/juce_ImageComponent.cpp>
#include <juce_gui_basics/widgets/juce_Label.cpp>
#include <juce_gui_basics/widgets/juce_ListBox.cpp>
#include <juce_gui_basics/widgets/juce_ProgressBar.cpp>
#include <juce_gui_basics/widgets/juce_Slider.cpp>
#include <juce_gui_basics/widgets/juce_TableHeaderComponent.cpp>
#include <juce_gui_basics/widgets/juce_TableListBox.cpp>
#include <juce_gui_basics/widgets/juce_TextEditor.cpp>
#include <juce_gui_basics/widgets/juce_ToolbarItemComponent.cpp>
#include <juce_gui_basics/widgets/juce_Toolbar.cpp>
#include <juce_gui_basics/widgets/juce_ToolbarItemPalette.cpp>
#include <juce_gui_basics/widgets/juce_TreeView.cpp>
#include <juce_gui_basics/windows/juce_AlertWindow.cpp>
#include <juce_gui_basics/windows/juce_CallOutBox.cpp>
#include <juce_gui_basics/windows/juce_ComponentPeer.cpp>
#include <juce_gui_basics/windows/juce_DialogWindow.cpp>
#include <juce_gui_basics/windows/juce_DocumentWindow.cpp>
#include <juce_gui_basics/windows/juce_ResizableWindow.cpp>
#include <juce_gui_basics/windows/juce_ThreadWithProgressWindow.cpp>
#include <juce_gui_basics/windows/juce_TooltipWindow.cpp>
#include <juce_gui_basics/windows/juce_TopLevelWindow.cpp>
#include <juce_gui_basics/windows/juce_VBlankAttachement.cpp>
#include <juce_gui_basics/commands/juce_ApplicationCommandInfo.cpp>
#include <juce_gui_basics/commands/juce_ApplicationCommandManager.cpp>
#include <juce_gui_basics/commands/juce_ApplicationCommandTarget.cpp>
#include <juce_gui_basics/commands/juce_KeyPressMappingSet.cpp>
#include <juce_gui_basics/application/juce_Application.cpp>
#include <juce_gui_basics/misc/juce_BubbleComponent.cpp>
#include <juce_gui_basics/misc/juce_DropShadower.cpp>
#include <juce_gui_basics/misc/juce_FocusOutline.cpp>
#include <juce_gui_basics/misc/juce_JUCESplashScreen.cpp>

#include <juce_gui_basics/layout/juce_FlexBox.cpp>
#include <juce_gui_basics/layout/juce_GridItem.cpp>
#include <juce_gui_basics/layout/juce_Grid.cpp>

#if JUCE_IOS || JUCE_WINDOWS
 #include <juce_gui_basics/native/juce_MultiTouchMapper.h>
#endif

#if JUCE_ANDROID || JUCE_WINDOWS || JUCE_IOS || JUCE_UNIT_TESTS
 #include <juce_gui_basics/native/accessibility/juce_AccessibilityTextHelpers.h>
#endif

#if JUCE_MAC || JUCE_IOS
 #include <juce_gui_basics/native/accessibility/juce_mac_AccessibilitySharedCode.mm>

 #if JUCE_IOS
  #include <juce_gui_basics/native/juce_ios_UIViewComponentPeer.mm>
  #include <juce_gui_basics/native/accessibility/juce_ios_Accessibility.mm>
  #include <juce_gui_basics/native/juce_ios_Windowing.mm>
  #include <juce_gui_basics/native/juce_ios_FileChooser.mm>

  #if JUCE_CONTENT_SHARING
   #include <juce_gui_basics/native/juce_ios_ContentSharer.cpp>
  #endif

 #else
  #include <juce_gui_basics/native/accessibility/juce_mac_Accessibility.mm>
  #include <juce_gui_basics/native/juce_mac_PerScreenDisplayLinks.h>
  #include <juce_gui_basics/native/juce_mac_NSViewComponentPeer.mm>
  #include <juce_gui_basics/native/juce_mac_Windowing.mm>
  #include <juce_gui_basics/native/juce_mac_MainMenu.mm>
  #include <juce_gui_basics/native/juce_mac_FileChooser.mm>
 #endif

 #include <juce_gui_basics/native/juce_mac_MouseCursor.mm>

#elif JUCE_WINDOWS
 #include <juce_gui_basics/native/accessibility/juce_win32_ComInterfaces.h>
 #include <juce_gui_basics/native/accessibility/juce_win32_WindowsUIAWrapper.h>
 #include <juce_gui_basics/native/accessibility/juce_win32_AccessibilityElement.h>
 #include <juce_gui_basics/native/accessibility/juce_win32_UIAHelpers.h>
 #include <juce_gui_basics/native/accessibility/juce_win32_UIAProviders.h>
 #include <juce_gui_basics/native/accessibility/juce_win32_AccessibilityElement.cpp>
 #include <juce_gui_basics/native/accessibility/juce_win32_Accessibility.cpp>
 #include <juce_gui_basics/native/juce_win32_Windowing.cpp>
 #include <juce_gui_basics/native/juce_win32_DragAndDrop.cpp>
 #include <juce_gui_basics/native/juce_win32_FileChooser.cpp>

#elif JUCE_LINUX || JUCE_BSD
 #include <juce_gui_basics/native/x11/juce_linux_X11_Symbols.cpp>
 #include <juce_gui_basics/native/x11/juce_linux_X11_DragAndDrop.cpp>

 // The warning is silenced only around the two Linux windowing files taken from this directory; it
 // is turned back on right after them, so the file chooser and every later file still get it.
 JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wzero-as-null-pointer-constant")

 #include <juce_gui_basics/native/x11/juce_linux_ScopedWindowAssociation.h>
 #include "juce_linux_Windowing.cpp"
 #include "juce_linux_XWindowSystem.cpp"

 JUCE_END_IGNORE_WARNINGS_GCC_LIKE

 #include <juce_gui_basics/native/juce_linux_FileChooser.cpp>

#elif JUCE_ANDROID

namespace juce
{
// Builds an android.graphics.Rect through JNI. Rect takes left, top, right and bottom rather than
// a width and height, so a Rectangle at (10, 20) of size 30 by 40 becomes (10, 20, 40, 60). The
// jobject is a local reference that NewObject made on the calling thread.
static jobject makeAndroidRect (Rectangle<int> r)
{
    // getEnv() gives the JNI environment of the calling thread, so the call has to be made on a
    // thread that is attached to the Java VM.
    return getEnv()->NewObject (AndroidRect,
                                AndroidRect.constructor,
                                r.getX(),
                                r.getY(),
                                r.getRight(),
                                r.getBottom());
}

// Builds an android.graphics.Point through JNI from the point's x and y, returned as a local
// reference on the calling thread.
static jobject makeAndroidPoint (Point<int> p)
{
    // The constructor is named AndroidPoint.create here, while the Rect above uses
    // AndroidRect.constructor; each name has to match its own class's method table.
    return getEnv()->NewObject (AndroidPoint,
                                AndroidPoint.create,
                                p.getX(),
                                p.getY());
}
} // namespace juce

 #include <juce_gui_basics/juce_core/files/juce_common_MimeTypes.h>
 #include <juce_gui_basics/native/accessibility/juce_android_Accessibility.cpp>
 #include <juce_gui_basics/native/juce_android_Windowing.cpp>
 #include <juce_gui_basics/native/juce_android_FileChooser.cpp>

 #if JUCE_CONTENT_SHARING
  #include <juce_gui_basics/native/juce_android_ContentSharer.cpp>
 #endif

#endif

namespace juce
{
   #if ! JUCE_NATIVE_ACCESSIBILITY_INCLUDED
    // With no native accessibility compiled in, every native hook gets a body that does nothing:
    // events and announcements are dropped, and each handler is left without a native object.
    class AccessibilityHandler::AccessibilityNativeImpl { public: AccessibilityNativeImpl (AccessibilityHandler&) {} };
    void AccessibilityHandler::notifyAccessibilityEvent (AccessibilityEvent) const {}
    void AccessibilityHandler::postAnnouncement (const String&, AnnouncementPriority) {}
    // With no native side, each handler reports no native handle.
    AccessibilityNativeHandle* AccessibilityHandler::getNativeImplementation() const { return nullptr; }
    void notifyAccessibilityEventInternal (const AccessibilityHandler&, InternalAccessibilityEvent) {}
    // Returning null here means no handler ever holds a native implementation in such builds.
    std::unique_ptr<AccessibilityHandler::AccessibilityNativeImpl> AccessibilityHandler::createNativeImpl (AccessibilityHandler&)
    {
        return nullptr;
    }
   #else
    // With native accessibility compiled in, each handler gets its own native implementation,
    // built from the handler and owned through the returned unique_ptr.
    std::unique_ptr<AccessibilityHandler::AccessibilityNativeImpl> AccessibilityHandler::createNativeImpl (AccessibilityHandler& handler)
    {
        // The handler is passed by reference, so the native object it is built with must not
        // outlive the handler.
        return std::make_unique<AccessibilityNativeImpl> (handler);
    }
   #endif
}

//==============================================================================
#if JUCE_WINDOWS
namespace juce
{

// A COM interface declared by hand with its interface id. COM calls methods by their place in the
// vtable, so these three methods have to stay in this order and keep these signatures, even though
// only IsWindowOnCurrentVirtualDesktop is called below.
JUCE_COMCLASS (JuceIVirtualDesktopManager, "a5cd92ff-29be-454c-8d04-d82879fb3f1b") : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE IsWindowOnCurrentVirtualDesktop(
         __RPC__in HWND topLevelWindow,
         __RPC__out BOOL * onCurrentDesktop) = 0;

    virtual HRESULT STDMETHODCALLTYPE GetWindowDesktopId(
         __RPC__in HWND topLevelWindow,
         __RPC__out GUID * desktopId) = 0;

    virtual HRESULT STDMETHODCALLTYPE MoveWindowToDesktop(
         __RPC__in HWND topLevelWindow,
         __RPC__in REFGUID desktopId) = 0;
};

// The class id that CoCreateInstance is handed below to make the manager object.
JUCE_COMCLASS (JuceVirtualDesktopManager, "aa509086-5ca9-4c25-8f95-589d3c07b48a");

} // namespace juce

#ifdef __CRT_UUID_DECL
// Only for toolchains that define __CRT_UUID_DECL: it lets __uuidof find an id for both types
// there. The numbers have to stay equal to the strings given to JUCE_COMCLASS above, or those
// builds would ask COM for different ids than other builds.
__CRT_UUID_DECL (juce::JuceIVirtualDesktopManager, 0xa5cd92ff, 0x29be, 0x454c, 0x8d, 0x04, 0xd8, 0x28, 0x79, 0xfb, 0x3f, 0x1b)
__CRT_UUID_DECL (juce::JuceVirtualDesktopManager,  0xaa509086, 0x5ca9, 0x4c25, 0x8f, 0x95, 0x58, 0x9d, 0x3c, 0x07, 0xb4, 0x8a)
#endif

bool juce::isWindowOnCurrentVirtualDesktop (void* x)
{
    // A null window answers false before any COM call is made, unlike other platforms, which
    // answer true for every window.
    if (x == nullptr)
        return false;

    // Made once, on the first call that gets past the null check, and the pointer is kept in the
    // static for the rest of the process; when creation fails, null is kept instead and every
    // later call skips straight to the final return.
    static auto* desktopManager = []
    {
        // Declared with its full type because both of the lambda's returns have to be the same
        // type for its return type to be deduced.
        JuceIVirtualDesktopManager* result = nullptr;

        // Silences the warning about __uuidof, a compiler extension, for the one creation call.
        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wlanguage-extension-token")

        if (SUCCEEDED (CoCreateInstance (__uuidof (JuceVirtualDesktopManager), nullptr, CLSCTX_ALL, IID_PPV_ARGS (&result))))
            return result;

        // The cast on the failure return gives it the same pointer type as the success return; a
        // bare nullptr would have a different type and the lambda's deduced return type would not
        // agree.
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE

        return static_cast<JuceIVirtualDesktopManager*> (nullptr);
    }();

    // Starts as false, but is only read after a call that reports success has written it.
    BOOL current = false;

    // Two cases skip this answer: no manager was made, or the query itself failed; both fall
    // through to the return below.
    if (auto* dm = desktopManager)
        if (SUCCEEDED (dm->IsWindowOnCurrentVirtualDesktop (static_cast<HWND> (x), &current)))
            return current != false;

    // When the answer cannot be had, the window counts as on the current desktop, the same answer
    // other platforms always give.
    return true;
}

#else
 // Other platforms have no such question to ask: every window, null included, counts as on the
 // current desktop.
 bool juce::isWindowOnCurrentVirtualDesktop (void*) { return true; }
 // Nothing about DPI awareness changes here; previousContext is passed to ignoreUnused only to
 // keep the compiler from reporting it as unused.
 juce::ScopedDPIAwarenessDisabler::ScopedDPIAwarenessDisabler()  { ignoreUnused (previousContext); }
 // Nothing was changed, so there is nothing to restore.
 juce::ScopedDPIAwarenessDisabler::~ScopedDPIAwarenessDisabler() {}
#endif

// Depends on types defined in platform-specific windowing files
#include <juce_gui_basics/mouse/juce_MouseCursor.cpp>

#if JUCE_UNIT_TESTS
#include <juce_gui_basics/native/accessibility/juce_AccessibilityTextHelpers_test.cpp>
#endif
