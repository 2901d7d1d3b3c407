"""One live game written out in Python, step by step as the play goes, against the
same host modules, clock and rules: the oracle of the differential test. The settings come
from `number` (the saved form has its own tests)."""
NAME = "Drifting Lanterns"
LOW, HIGH = [6, 3, 1], [6, 9, 11]
LOW_SQUARES = [(1, 5), (7, 11), (16, 20), (17, 21), (8, 12), (2, 6)]
HIGH_SQUARES = [(31, 35), (25, 29), (16, 20), (17, 21), (26, 30), (32, 36)]


def play(ns, casino, table, currency, base_unit, initial_balance, goal, max_loss, number,
         to_addr, version, liveStats, from_addr):
    Rotaplay, time = ns.Rotaplay, ns.time
    option, mode = number[0], number[1]
    start = time.time()
    balance = initial_balance
    initial_balance_1 = initial_balance
    bet_amount = round(base_unit, 2)
    spins, balances = [], []
    spin, step = 1, 1
    left = right = False
    max_bets = Rotaplay.max_bets(casino, table)
    max_dozen = max_bets[5]
    first = True
    while Rotaplay.is_light(casino, table):
        if first:
            first = False
            Rotaplay.mute(casino, table)
            Rotaplay.speak_message()
            time.sleep(7)
            Rotaplay.speak_message()
    if liveStats:
        live_graph = ns.Live_Graph.LiveGraph("Live Stats", NAME, "assets/Rotaplay_logo.ico",
                                             initial_balance)
        live_graph.update_graph(NAME, [0], [initial_balance], 0)
        live_graph.keep_alive()

    while (balance >= initial_balance - max_loss + bet_amount
           and balance < initial_balance + goal and round(bet_amount, 2) <= max_dozen):
        if Rotaplay.can_I_bet(casino, table):
            spins.append(spin - 1)
            balances.append(balance)
            if liveStats:
                live_graph.update_graph(NAME, spins, balances, bet_amount)
                live_graph.keep_alive()
            unit_counts_dict = Rotaplay.find_best_combination(casino, table, currency,
                                                              round(base_unit, 2), version)
            if step >= 2 and not left and not right:
                left = True
            for base_unit_1, count in unit_counts_dict.items():
                Rotaplay.click_at_base_unit(casino, table, currency, base_unit_1, balance,
                                            initial_balance, version)
                for _ in range(count):
                    if step == 1:
                        Rotaplay.click_on_six(casino, table, 6)
                        time.sleep(0.1)
                        continue
                    spots = LOW if left else HIGH
                    if step != 2:
                        spots = spots + (LOW_SQUARES if left else HIGH_SQUARES)
                    for i, spot in enumerate(spots):
                        if i:
                            time.sleep(0.1)
                        if isinstance(spot, int):
                            Rotaplay.click_on_six(casino, table, spot)
                        else:
                            Rotaplay.click_on_square(casino, table, *spot)
            if step >= 2:
                time.sleep(0.5)
                Rotaplay.click_at_double(casino, table, initial_balance, balance)
            if step >= 4:
                for _ in range(step - 3):
                    time.sleep(0.5 if casino == "Stake_us" else 0.2)
                    Rotaplay.click_at_double(casino, table, initial_balance, version)
            balance = round(balance - bet_amount, 2)

        if Rotaplay.bet_time_closed(casino, table) and Rotaplay.can_I_bet(casino, table):
            spin += 1
            result = Rotaplay.result_check(casino, table, 1)
            on_low = 1 <= result <= 12 or 16 <= result <= 21
            on_high = 25 <= result <= 36 or 16 <= result <= 21
            won = step == 1 and 16 <= result <= 21 or step != 1 and (
                on_low and left or on_high and right)
            if won:
                balance = round(balance + round(ns.profit_per_step(result, step) * base_unit, 2), 2)
                if step <= 2 or balance >= initial_balance_1:
                    initial_balance_1, step, bet_amount = balance, 1, round(base_unit, 2)
                elif mode == "Conservative":
                    step_temp = ns.step_after_conservative(initial_balance_1 - balance, base_unit)
                    if ns.bet_amount_per_step(step_temp) < ns.bet_amount_per_step(step):
                        step = step_temp
                        bet_amount = round(ns.bet_amount_per_step(step) * base_unit, 2)
            elif 0 <= result <= 36:
                low_half = result <= (15 if step == 1 else 18)
                step += 1
                bet_amount = round(ns.bet_amount_per_step(step) * base_unit, 2)
                if result != 0:
                    # Steps 1 and 2 turn to the other half, as does any option but "DL FTW".
                    same_half = step > 3 and option == "DL FTW"
                    left = low_half == same_half
                    right = not left
        time.sleep(1)

    spins.append(spin - 1)
    balances.append(balance)
    if liveStats:
        live_graph.update_graph(NAME, spins, balances, 0)
        live_graph.keep_alive()
    if balance >= initial_balance + goal:
        outcome = "Won"
    elif balance < initial_balance - max_loss + round(bet_amount, 2) and balance != initial_balance:
        outcome = "Lost"
    elif base_unit > Rotaplay.max_bets(casino, table)[4]:
        outcome = "Table Limit"
    else:
        outcome = "Tied"
    end = time.time()
    total_time = Rotaplay.format_time(int(end - start))
    formatted_date = ns.datetime.today().strftime("%d/%m/%Y")
    Rotaplay.save_balance(spins)
    Rotaplay.save_balance(balances)
    Rotaplay.save_data([formatted_date, casino, NAME, base_unit, initial_balance, goal, balance,
                        outcome, total_time])
    Rotaplay.send_email(casino, table, to_addr, outcome, currency, base_unit, initial_balance,
                        balance, goal, total_time, NAME, from_addr=from_addr)
    if liveStats:
        live_graph.run()
