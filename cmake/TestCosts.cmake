# How long each test program takes, in seconds of the sanitizer build with the whole suite
# running side by side (8 cores): CTest starts the longest first (COST), so that with -j a
# run's end is not held by a long program that started last. Rough figures are enough; a test
# missing here starts last. CTest goes by the times it measured itself once a build folder has
# run the tests.
#
# SHARDS cuts a long program into that many processes (see stapelmaus_register_test), so that
# each ends within a third of its time limit on a machine busy with other work (a load of 25 on
# 8 cores makes a program three to five times slower than here).
set(STAPELMAUS_TEST_COST_test_label_road_interleaving_printing 137)
set(STAPELMAUS_TEST_SHARDS_test_label_road_interleaving_printing 4)
set(STAPELMAUS_TEST_COST_test_label_road_steps_answers 134)
set(STAPELMAUS_TEST_SHARDS_test_label_road_steps_answers 4)
set(STAPELMAUS_TEST_COST_test_label_road_steps_without_id 133)
set(STAPELMAUS_TEST_SHARDS_test_label_road_steps_without_id 4)
set(STAPELMAUS_TEST_COST_test_label_road_interleaving_settling 125)
set(STAPELMAUS_TEST_SHARDS_test_label_road_interleaving_settling 4)
set(STAPELMAUS_TEST_COST_test_label_road_interleaving 118)
set(STAPELMAUS_TEST_SHARDS_test_label_road_interleaving 4)
set(STAPELMAUS_TEST_COST_test_label_road 103)
set(STAPELMAUS_TEST_SHARDS_test_label_road 3)
set(STAPELMAUS_TEST_COST_test_label_road_steps 90)
set(STAPELMAUS_TEST_SHARDS_test_label_road_steps 3)
set(STAPELMAUS_TEST_COST_test_label_road_unclear 79)
set(STAPELMAUS_TEST_SHARDS_test_label_road_unclear 3)
set(STAPELMAUS_TEST_COST_test_ui_main 61)
set(STAPELMAUS_TEST_SHARDS_test_ui_main 3)
set(STAPELMAUS_TEST_COST_test_app 58)
set(STAPELMAUS_TEST_SHARDS_test_app 3)
set(STAPELMAUS_TEST_COST_test_label_journal 54)
set(STAPELMAUS_TEST_SHARDS_test_label_journal 2)
set(STAPELMAUS_TEST_COST_test_ui_settings 50)
set(STAPELMAUS_TEST_SHARDS_test_ui_settings 3)
set(STAPELMAUS_TEST_COST_test_printing 48)
set(STAPELMAUS_TEST_SHARDS_test_printing 2)
set(STAPELMAUS_TEST_COST_test_store_workflows 40)
set(STAPELMAUS_TEST_SHARDS_test_store_workflows 2)
set(STAPELMAUS_TEST_COST_test_store 38)
set(STAPELMAUS_TEST_SHARDS_test_store 2)
set(STAPELMAUS_TEST_COST_test_ui_pages 34)
set(STAPELMAUS_TEST_SHARDS_test_ui_pages 2)
set(STAPELMAUS_TEST_COST_test_client 31)
set(STAPELMAUS_TEST_COST_test_ui_onboarding 23)
set(STAPELMAUS_TEST_COST_test_diagnostics 20)
set(STAPELMAUS_TEST_COST_test_model 12)
set(STAPELMAUS_TEST_COST_test_settings 8)
set(STAPELMAUS_TEST_COST_test_theme 6)
set(STAPELMAUS_TEST_COST_test_ui_common 6)
set(STAPELMAUS_TEST_COST_test_demo 3)
