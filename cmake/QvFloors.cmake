# The floor plan: one row per library of the suite, read by qv_library
# (cmake/QvHelpers.cmake), which refuses a link that is not in the library's
# row, and, through the Qt-free folders qv_write_deps writes into
# build/deps, by scripts/check-deps.sh, which refuses a Qt header there.
#
# A library may link libraries on its own floor or below; a Qt-free library
# links only Qt-free libraries and nothing of Qt. The floors, lowest first
# ("pages": the graphic pages, live viewer and web viewer of QVAPPS/;
# "parts": what the programs are built of and may share, the workbench's
# rooms, the comm sub-forms and the field programs' core; "shells": each
# program's own libraries, which link parts and their own program's shells,
# never another program's: what two programs share is a part):
set(QV_FLOOR_ORDER platform tools model runtime forms graphics editor pages parts shells)

#        library          floor     Qt   may link
qv_floor(qvplatform       platform  no   pthread)
qv_floor(qvrclib          platform  no   qvplatform)
qv_floor(qvplatform_ui    platform  yes  qvplatform Qt6::Widgets)
qv_floor(qvplatform_gdi   platform  yes  qvplatform_ui qvplatform Qt6::Widgets)
qv_floor(qvtools          tools     no   qvplatform PkgConfig::LZO2 PkgConfig::QV_NETCRYPTO)
qv_floor(qvmodel          model     no   qvtools qvplatform)
qv_floor(qvhist           runtime   no   qvmodel qvtools)
qv_floor(qvruntime        runtime   no   qvmodel qvhist qvtools PkgConfig::QV_RUNTIMECRYPTO)
qv_floor(qvremote         runtime   no   qvmodel qvtools PkgConfig::QV_REMOTECRYPTO)
qv_floor(qvrtfactory      runtime   no   qvmodel qvruntime qvremote qvhist)
qv_floor(qvforms          forms     yes  qvplatform_ui qvplatform Qt6::Widgets)
qv_floor(qvcommondlgs     forms     yes  qvforms qvmodel)
qv_floor(qvitemfmt        graphics  no   qvtools)
qv_floor(qvgrblklabel     graphics  no)
qv_floor(qvgraphics       graphics  yes  qvforms qvplatform_gdi qvtools qvitemfmt qvmodel qvhist)
qv_floor(qvgrblktools     graphics  yes  qvgraphics qvgrblklabel)
# The main window's up-call interface, below every room that calls it.
qv_floor(qvmainform       editor    no   qvmodel)
qv_floor(qveditor         editor    no   qvmodel qvitemfmt qvtools qvmainform)
qv_floor(qveditor_ui      editor    yes  qveditor qvgraphics qvgrblktools qvforms qvplatform_gdi qvtools qvmainform)
qv_floor(qvtimeline       editor    yes  qvforms qvplatform_gdi qvplatform_ui qvmodel Qt6::Widgets)
qv_floor(qvfncblkeditor   editor    yes  qvforms qvcommondlgs qvmodel qvtools qvtimeline Qt6::Widgets)
qv_floor(qviodevprog      editor    yes  qveditor qveditor_ui qvfncblkeditor qvforms qvmodel qvtools qvmainform)
qv_floor(qvdeftree        pages     yes  qvforms qvmodel qvtools)
qv_floor(qvpagedlgs       pages     yes  qvdeftree qvforms qvcommondlgs qvmodel qvtools)
qv_floor(qvwebviewer      pages     no   qvremote qvmodel qvtools)
qv_floor(qvlivepage       pages     no   qvhist qvmodel qvtools)
qv_floor(qvapps           pages     yes  qvlivepage qvforms qvmodel qvgraphics qvcommondlgs qvhist qvplatform_gdi qvplatform_ui qvplatform qvtools Qt6::Widgets)
qv_floor(qvitempaste      pages     no   qvmodel qvtools)
qv_floor(qvpageedit       pages     yes  qvitempaste qvapps qvpagedlgs qvforms qvmodel qvgraphics qveditor qvmainform qvplatform_gdi qvplatform_ui qvplatform qvtools Qt6::Widgets)
qv_floor(qvwebviewerui    pages     yes  qvwebviewer qvcommondlgs qvforms qvplatform_ui qvplatform qvremote qvmodel qvtools Qt6::Widgets)
qv_floor(qvwebcompiler    pages     no   qvwebviewer qvtools qvplatform)
qv_floor(qvfieldcore      parts     no   qvruntime qvmodel qvtools qvplatform)
qv_floor(qvcommdlgs       parts     yes  qvforms qvcommondlgs qvmodel qvruntime qvtools qvplatform_ui qvplatform Qt6::Widgets)
qv_floor(qvrecent         parts     no   qvtools qvplatform)
qv_floor(qvxfer           parts     no   qvmainform qvruntime qvmodel qvtools qvplatform)
qv_floor(qvxferui         parts     yes  qvxfer qvforms qvcommondlgs qvmainform qvmodel qvtools qvplatform_ui qvplatform Qt6::Widgets)
qv_floor(qvdevexport      parts     no   qvmodel qvtools qvplatform)
qv_floor(qvfaceplate      parts     no   qvmodel qvtools)
qv_floor(qvscanlist       parts     no   qvmodel qvtools qvmainform qvruntime)
qv_floor(qvdevdlgs        parts     yes  qvscanlist qvforms qvmodel qvcommondlgs qvmainform qvruntime qvtools qvplatform_ui qvplatform Qt6::Widgets)
qv_floor(qvfaceplateui    parts     yes  qvfaceplate qvforms qvmodel qvgraphics qvmainform qvplatform_gdi qvplatform_ui qvtools Qt6::Widgets)
qv_floor(qviodev          parts     yes  qviodevprog qvdevdlgs qvfaceplateui qvxferui qvxfer qvcommondlgs qvscanlist qveditor qvmainform qvforms qvgraphics qvhist qvlivepage qvruntime qvmodel qvtools qvplatform_ui qvplatform Qt6::Widgets)
qv_floor(qvcommpane       parts     yes  qvscanlist qvxferui qvcommdlgs qvdevdlgs qvcommondlgs qveditor qvmainform qvforms qvruntime qvmodel qvtools qvplatform Qt6::Widgets)
qv_floor(qvnodepane       parts     yes  qviodev qviodevprog qvscanlist qvxferui qvcommondlgs qveditor qvmainform qvforms qvremote qvruntime qvmodel qvtools Qt6::Widgets)

qv_floor(qvtolvik         shells    no   qvruntime qvtools qvplatform)
qv_floor(qvtolvikui       shells    yes  qvtolvik qvforms qvplatform_ui qvplatform Qt6::Widgets)
qv_floor(qvupload         shells    no   qvfieldcore qvruntime qvmodel qvtools qvplatform)
qv_floor(qvuploadui       shells    yes  qvupload qvfieldcore qvcommdlgs qvforms qvruntime qvmodel qvtools qvplatform_ui qvplatform Qt6::Widgets)
qv_floor(qvisp            shells    no   qvfieldcore qvruntime qvmodel qvtools qvplatform)
qv_floor(qvispui          shells    yes  qvisp qvfieldcore qvcommdlgs qvcommondlgs qvforms qvruntime qvmodel qvtools qvplatform_ui qvplatform Qt6::Widgets)
qv_floor(qvmainwnd        shells    yes  qvrecent qvdeftree qvscanlist qvdevexport qvfieldcore qvxferui qvxfer qvapps qvitempaste qvpagedlgs qvwebviewerui qvcommondlgs qveditor qvmainform qveditor_ui qvforms qvruntime qvmodel qvtools qvplatform_ui qvplatform_gdi qvplatform Qt6::PrintSupport Qt6::Widgets)
qv_floor(qvstudio_shell   shells    yes  qvmainwnd qvcommpane qvnodepane qviodev qvfaceplateui qvapps qvpageedit qvitempaste qvcommondlgs qveditor qvmainform qveditor_ui qvtimeline qvgraphics qvhist qvrtfactory qvforms qvmodel qvtools qvplatform_ui qvplatform Qt6::Widgets)
qv_floor(qvviewerprog     shells    yes  qvapps qvforms qvmodel qvhist qvrtfactory qvtools qvplatform Qt6::Widgets)

# The programs and their shells: a shell links no shell of another program.
qv_program(Tolvik   qvtolvik qvtolvikui)
qv_program(qvUPLOAD qvupload qvuploadui)
qv_program(qvISP    qvisp qvispui)
qv_program(Quorvel  qvstudio_shell qvmainwnd)
qv_program(Viewer   qvviewerprog)

# Parts that one program uses are owned by it: another program's library
# linking one is refused. What two programs share (qvfieldcore, qvcommdlgs)
# stays unowned.
qv_owned(Quorvel  qvrecent qvxfer qvxferui qvdevexport qvfaceplate qvscanlist qvdevdlgs
                  qvfaceplateui qviodev qvcommpane qvnodepane)

# Test peers, fakes and fixtures (testing/): linked by tests, benchmarks and
# fuzz targets only, never by a library above.
qv_floor(qvtesting        platform  no   PkgConfig::LIBMODBUS PkgConfig::QV_TESTCRYPTO pthread)
qv_floor(qvfakes_tools    tools     no   qvtools)
qv_floor(qvfakes_model    model     no   qvmodel qvtools)
qv_floor(qvfakes_runtime  runtime   no   qvruntime qvmodel qvtools)
qv_floor(qvfakes_xfer     editor    no   qvfakes_model qvmainform qvmodel qvtools)
qv_floor(qvrtfixtures     runtime   no   qvfakes_runtime qvfakes_tools qvruntime qvhist qvmodel qvtools qvtesting)
qv_floor(qvremotepeer     runtime   no   qvremote qvmodel qvtesting qvtools)
qv_floor(qvfixtures       model     no   qvfakes_tools qvmodel qvtools)
qv_floor(qvformdriver     forms     yes  qvcommondlgs qvforms qvplatform_ui Qt6::Widgets Qt6::Test GTest::gtest)
qv_floor(qvdevtools       platform  yes  Qt6::WebSockets Qt6::Network Qt6::Gui Qt6::Core)
qv_floor(qvwebfixtures    pages     no   qvwebviewer qvmodel qvtools)

qv_check_floors()
