# Types of the Add_strategy_Drifting_Lanterns extension module.
