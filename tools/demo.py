"""A short look at the progression rules of Drifting_Lanterns."""
import Drifting_Lanterns as dl

print("step  stake  payout  payout (middle column)")
for step in range(1, 7):
    print(f"{step:>4}  {dl.bet_amount_per_step(step):>5}  {dl.profit_per_step(1, step):>6}  "
          f"{dl.profit_per_step(2, step):>6}")
print("Conservative step-down for a shortfall of 40 with a base unit of 2.5:")
print("->", dl.step_after_conservative(40, 2.5))
